/*
 * Checks KelvaneLookAndFeel's colour defaults and label fonts, and how it draws tick boxes and
 * rotary knobs. Each drawing is made into a black canvas image and probed at single pixels. Each
 * probed pixel is snapped to the nearest of a few expected colours, so anti-aliased edges still
 * compare exactly. DrawnKnob repeats the knob's geometry from the rotary area so that probes can
 * be placed by angle and radius. The knob and track colours and the rotary angles come from
 * editortest::knob, not from the code under test.
 */
#include "editor/EditorTestSupport.h"
#include "editor/KelvaneLookAndFeel.h"
#include "support/JucePrinters.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using editortest::nearestOf;
using editortest::pixelAt;
using editortest::pointAtAngle;

// This is the background of every drawing. It is listed among the candidates so that untouched
// pixels snap to it.
const juce::Colour canvasColour{0xff000000};
using namespace editortest::knob;

// The outline colours of a ticked and an unticked box, written out here like the knob colours.
const juce::Colour tickedOutline{0xff5f8b86};
const juce::Colour untickedOutline{0xff3c4a58};

const float pi = juce::MathConstants<float>::pi;

// Six colours are the look-and-feel's own. Six others must equal those of a default
// LookAndFeel_V4, whose dark scheme they are inherited from.
TEST (KelvaneLookAndFeel, SetsItsSixColourDefaultsAndKeepsTheRestOfTheDarkScheme)
{
    KelvaneLookAndFeel lookAndFeel;

    const std::pair<int, juce::uint32> own[] = {
        {juce::ResizableWindow::backgroundColourId, 0xff1a222e},
        {juce::Label::textColourId, 0xffd8dde2},
        {juce::Slider::textBoxTextColourId, 0xffccd4db},
        {juce::Slider::textBoxBackgroundColourId, 0xff2b3643},
        {juce::Slider::textBoxOutlineColourId, 0x00000000},
        {juce::ToggleButton::textColourId, 0xffd8dde2},
    };
    for (const auto& [colourID, argb] : own)
        EXPECT_EQ (lookAndFeel.findColour (colourID).getARGB(), argb) << std::hex << colourID;

    const juce::LookAndFeel_V4 base;
    // The casts to int let ids from different enums share one initializer list.
    for (const auto colourID :
         {(int)juce::Slider::rotarySliderFillColourId, (int)juce::Slider::thumbColourId,
          (int)juce::TextEditor::backgroundColourId, (int)juce::ComboBox::backgroundColourId,
          (int)juce::PopupMenu::backgroundColourId, (int)juce::ToggleButton::tickColourId})
        EXPECT_EQ (lookAndFeel.findColour (colourID), base.findColour (colourID)) << std::hex << colourID;
}

// One expected font: the name is used only in failure messages, followed by the height and the
// style flags.
struct FontCase
{
    const char* name;
    float height;
    int styleFlags;
};

// Every font this look-and-feel returns must use the default monospaced typeface, whatever font
// the component asked for.
void expectMonospacedFont (const juce::Font& font, const FontCase& expected)
{
    EXPECT_EQ (font.getTypefaceName(), juce::Font::getDefaultMonospacedFontName()) << expected.name;
    EXPECT_EQ (font.getHeight(), expected.height) << expected.name;
    EXPECT_EQ (font.getStyleFlags(), expected.styleFlags) << expected.name;
}

// A label whose direct parent is a slider gets 17 bold. Every other label gets 14 plain, including
// one nested a level deeper in a slider and one with no parent. A font set on the label itself is
// ignored: boldInPanel asks for 22 bold sans-serif and still gets 14 plain monospaced.
TEST (KelvaneLookAndFeel, LabelFontDependsOnlyOnWhetherTheDirectParentIsASlider)
{
    KelvaneLookAndFeel lookAndFeel;

    juce::Slider slider;
    juce::Component panelInSlider;
    juce::Component panel;
    // addChildComponent leaves the children hidden. Visibility plays no part in the choice of
    // font.
    slider.addChildComponent (panelInSlider);

    juce::Label inSlider, inPanelInSlider, inPanel, orphan, boldInPanel, boldInSlider;
    slider.addChildComponent (inSlider);
    panelInSlider.addChildComponent (inPanelInSlider);
    panel.addChildComponent (inPanel);
    panel.addChildComponent (boldInPanel);
    slider.addChildComponent (boldInSlider);

    const juce::Font ownFont (juce::Font::getDefaultSansSerifFontName(), 22.0f, juce::Font::bold);
    boldInPanel.setFont (ownFont);
    boldInSlider.setFont (juce::Font (9.0f, juce::Font::italic));

    const std::pair<juce::Label*, FontCase> cases[] = {
        {&inSlider, {"label directly in a slider", 17.0f, juce::Font::bold}},
        {&inPanelInSlider, {"label in a component in a slider", 14.0f, juce::Font::plain}},
        {&inPanel, {"label in a plain component", 14.0f, juce::Font::plain}},
        {&orphan, {"label without a parent", 14.0f, juce::Font::plain}},
        {&boldInPanel, {"label with its own 22 bold font", 14.0f, juce::Font::plain}},
        {&boldInSlider, {"label with its own font, in a slider", 17.0f, juce::Font::bold}},
    };
    for (const auto& [label, expected] : cases)
        expectMonospacedFont (lookAndFeel.getLabelFont (*label), expected);

    juce::ComboBox comboBox;
    // The combo box font matches the one given to labels outside sliders.
    expectMonospacedFont (lookAndFeel.getComboBoxFont (comboBox), {"combo box", 14.0f, juce::Font::plain});
}

// The look-and-feel drawn on a canvas; the button, the slider and the flags are what the caller gives.
juce::Image drawTickBox (bool ticked, bool isEnabled = true, bool highlighted = false, bool down = false)
{
    // A fresh look-and-feel and an unparented button are made on every call, so no state carries
    // from one drawing to the next. The box (10, 10, 10, 20) leaves a 10-pixel margin on each side
    // of the 30 by 40 canvas.
    KelvaneLookAndFeel lookAndFeel;
    juce::ToggleButton button;
    auto image = editortest::canvas (30, 40, canvasColour);
    juce::Graphics g (image);
    lookAndFeel.drawTickBox (g, button, 10.0f, 10.0f, 10.0f, 20.0f, ticked, isEnabled, highlighted, down);
    return image;
}

// Each box is told apart from the canvas and the cross by its own outline colour.
juce::Colour tickBoxPixel (const juce::Image& image, int x, int y, juce::Colour outline)
{
    // The three candidates are the canvas, the outline of the box being tested and cream for the
    // cross.
    return nearestOf (image.getPixelAt (x, y), {canvasColour, outline, cream});
}

TEST (KelvaneLookAndFeel, TickedBoxIsARoundedOutlineWithACrossInsetByAShareOfItsWidth)
{
    // Box (10, 10, 10, 20): outline centred on (11, 11, 8, 18), cross between (13, 13) and (17, 27).
    const auto image = drawTickBox (true);

    struct Probe
    {
        int x, y;
        juce::Colour expected;
        const char* what;
    };
    // The pixels at (12, 20) and (15, 26) show that the box is not filled and that the cross is
    // made of two diagonal strokes.
    const Probe probes[] = {
        {11, 20, tickedOutline, "left edge of the outline"},
        {18, 20, tickedOutline, "right edge of the outline"},
        {15, 11, tickedOutline, "top edge of the outline"},
        {15, 28, tickedOutline, "bottom edge of the outline"},
        {8, 20, canvasColour, "outside, left"},
        {21, 20, canvasColour, "outside, right"},
        {15, 8, canvasColour, "outside, above"},
        {15, 31, canvasColour, "outside, below"},
        {12, 20, canvasColour, "inside the outline: never filled"},
        {17, 20, canvasColour, "inside the outline, right of the cross"},
        {15, 20, cream, "where the two strokes cross"},
        {13, 14, cream, "top-left arm, inset 3 (0.3 of the width) from the top"},
        {16, 14, cream, "top-right arm"},
        {13, 25, cream, "bottom-left arm"},
        {16, 25, cream, "bottom-right arm, inset 3 from the bottom"},
        {15, 26, canvasColour, "between the lower arms: a cross, not a filled box"},
        {14, 12, canvasColour, "above the cross"},
    };
    for (const auto& probe : probes)
        EXPECT_EQ (tickBoxPixel (image, probe.x, probe.y, tickedOutline), probe.expected)
            << probe.what << " at " << probe.x << ", " << probe.y;
}

TEST (KelvaneLookAndFeel, UntickedBoxIsAGreyOutlineOnly)
{
    const auto image = drawTickBox (false);

    // Only the left and top edges are probed for the grey outline. The three points that are cream
    // in a ticked box must show the canvas here.
    EXPECT_EQ (tickBoxPixel (image, 11, 20, untickedOutline), untickedOutline);
    EXPECT_EQ (tickBoxPixel (image, 15, 11, untickedOutline), untickedOutline);
    for (const auto& [x, y] : {std::pair{15, 20}, {13, 14}, {16, 25}})
        EXPECT_EQ (tickBoxPixel (image, x, y, untickedOutline), canvasColour) << x << ", " << y;
}

TEST (KelvaneLookAndFeel, TickBoxLooksTheSameWhateverItsEnabledHighlightAndDownFlags)
{
    struct Flags
    {
        bool isEnabled, highlighted, down;
    };
    // Against the idle defaults (enabled, not highlighted, not down), these variants change
    // enabled alone, highlighted alone, down alone, and all three together.
    const Flags variants[] = {
        {false, false, false}, {true, true, false}, {true, false, true}, {false, true, true}};

    for (const auto ticked : {true, false})
    {
        const auto idle = drawTickBox (ticked);
        for (const auto& f : variants)
        {
            const auto image = drawTickBox (ticked, f.isEnabled, f.highlighted, f.down);
            // The comparison is pixel-exact over the whole canvas. ASSERT stops at the first pixel
            // that differs instead of reporting every one.
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    ASSERT_EQ (image.getPixelAt (x, y), idle.getPixelAt (x, y))
                        << "ticked " << ticked << ", enabled " << f.isEnabled << ", highlighted "
                        << f.highlighted << ", down " << f.down << " at " << x << ", " << y;
        }
    }
}

// A knob drawn on a canvas through drawRotarySlider, with the framework's default rotary angles.
struct DrawnKnob
{
    // The rotary area passed to drawRotarySlider; the geometry helpers below derive everything
    // from it.
    juce::Rectangle<int> area;
    juce::Image image;

    // The geometry the look-and-feel derives from the rotary area.
    float bodyRadius() const
    {
        // The area is inset by 6 on each side. The radius is half the smaller inset side minus 4,
        // so 112 by 96 gives min(100, 84) / 2 - 4 = 38.
        return (float)juce::jmin (area.getWidth() - 12, area.getHeight() - 12) * 0.5f - 4.0f;
    }
    float arcRadius() const { return bodyRadius() + 6.0f; }
    juce::Point<float> centre() const
    {
        // The centre of the inset area: x = 5 + 6 + 50 = 61 and y = 7 + 6 + 42 = 55 for the area
        // at (5, 7).
        return {(float)area.getX() + 6.0f + (float)(area.getWidth() - 12) * 0.5f,
                (float)area.getY() + 6.0f + (float)(area.getHeight() - 12) * 0.5f};
    }

    juce::Colour onArcAt (float angle) const
    {
        // Samples the pixel at arc radius in the given direction and snaps it to canvas, track or
        // cream.
        return nearestOf (pixelAt (image, pointAtAngle (centre(), arcRadius(), angle)),
                          {canvasColour, track, cream});
    }
};

DrawnKnob drawKnob (juce::Rectangle<int> area, double minimum, double maximum, float position)
{
    KelvaneLookAndFeel lookAndFeel;
    // The slider gives only the range. The drawn position and the angles are passed in directly.
    juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    slider.setRange (minimum, maximum);

    // The canvas starts at the origin, so the area keeps its offset, and it runs 20 pixels past
    // the area's right and bottom edges.
    DrawnKnob knob{area, editortest::canvas (area.getRight() + 20, area.getBottom() + 20, canvasColour)};
    juce::Graphics g (knob.image);
    lookAndFeel.drawRotarySlider (g, area.getX(), area.getY(), area.getWidth(), area.getHeight(), position,
                                  startAngle, endAngle, slider);
    return knob;
}

TEST (KelvaneLookAndFeel, RotaryKnobGeometryFollowsTheInsetArea)
{
    // A rotary area of 112 x 96 at (5, 7): w' = 100, h' = 84, r = 38, centre (61, 55), arc radius 44, body in
    // (23, 17, 76, 76), pointer (straight up at mid-travel) from 11.4 to 32.68 pixels from the centre.
    const auto knob = drawKnob ({5, 7, 112, 96}, 0.0, 100.0, 0.5f);
    // The body's gradient counts as one colour.
    const auto at = [&knob] (int x, int y)
    {
        // The shades of the body's gradient are merged into bodyMiddle, because which of them is
        // nearest depends on the height within the body.
        const auto nearest =
            nearestOf (knob.image.getPixelAt (x, y),
                       {canvasColour, track, cream, bodyOutline, bodyTop, bodyMiddle, bodyBottom});
        return nearest == bodyTop || nearest == bodyBottom ? bodyMiddle : nearest;
    };

    EXPECT_EQ (knob.centre(), juce::Point<float> (61.0f, 55.0f));
    EXPECT_EQ (knob.bodyRadius(), 38.0f);

    struct Probe
    {
        int x, y;
        juce::Colour expected;
        const char* what;
    };
    // At position 0.5 the pointer is at 1.2 pi + 0.8 pi = 2 pi, which is twelve o'clock. Nine
    // o'clock (1.5 pi) is therefore cream and three o'clock (2.5 pi) is bare track. Six o'clock
    // lies outside the 1.2 pi to 2.8 pi travel, leaving a gap. The arc probes sit at 61 - 44 = 17
    // and 61 + 44 = 105.
    const Probe probes[] = {
        {61, 55, bodyMiddle, "body at the centre"},
        {23, 55, bodyOutline, "body outline, left"},
        {98, 55, bodyOutline, "body outline, right"},
        {61, 92, bodyOutline, "body outline, bottom"},
        {21, 55, canvasColour, "between body and arc, left"},
        {101, 55, canvasColour, "between body and arc, right"},
        {17, 55, cream, "value arc at nine o'clock (left, radius 44)"},
        {105, 55, track, "track at three o'clock (right, radius 44)"},
        {14, 55, canvasColour, "outside the arc, left"},
        {61, 99, canvasColour, "the gap at six o'clock"},
        {61, 34, cream, "pointer, 21 from the centre"},
        {61, 25, cream, "pointer, 30 from the centre"},
        {61, 45, bodyMiddle, "below the pointer's inner end (11.4)"},
        {61, 20, bodyMiddle, "above the pointer's outer end (32.68)"},
    };
    for (const auto& probe : probes)
        EXPECT_EQ (at (probe.x, probe.y), probe.expected)
            << probe.what << " at " << probe.x << ", " << probe.y;
}

// One arc case: the slider's range, the position passed to drawRotarySlider, and the angles
// expected to show cream and bare track.
struct ArcCase
{
    const char* name;
    double minimum, maximum;
    float position;
    std::vector<float> creamAt; // angles on the arc covered by the value arc
    std::vector<float> trackAt; // angles on the arc showing the bare track
};

TEST (KelvaneLookAndFeel, ValueArcGrowsFromTheStartOrFromMidTravelForBipolarRanges)
{
    // In these cases, ranges with a negative minimum start the arc at mid-travel (2 pi), and all
    // others start it at startAngle. A span of 0.002 of the travel draws nothing, while 0.003
    // draws. For -10..100 at 0, the pointer is at 1.2 pi + 1.6 pi / 11, about 1.345 pi, so cream
    // runs from there up to 2 pi. That makes 1.7 pi cream, and both 1.3 pi and 2.2 pi bare track.
    const ArcCase cases[] = {
        {"0..100 at 0: none", 0.0, 100.0, 0.0f, {}, {startAngle, 1.5f * pi}},
        {"0..100 at 0.2 (0.002): none", 0.0, 100.0, 0.002f, {}, {startAngle}},
        {"0..100 at 0.3 (0.003): from the start", 0.0, 100.0, 0.003f, {startAngle}, {1.5f * pi}},
        {"0..100 at 50: start to pointer", 0.0, 100.0, 0.5f, {1.3f * pi, 1.9f * pi}, {2.1f * pi, 2.7f * pi}},
        {"0..100 at 100: the whole travel", 0.0, 100.0, 1.0f, {1.3f * pi, 2.0f * pi, 2.7f * pi}, {}},
        {"20..100 at 60: from the start too", 20.0, 100.0, 0.5f, {1.4f * pi}, {2.4f * pi}},
        {"-100..100 at 0: none", -100.0, 100.0, 0.5f, {}, {1.9f * pi, 2.0f * pi, 2.1f * pi}},
        {"-100..100 at 0.3 (within 0.002 of mid): none", -100.0, 100.0, 0.5015f, {}, {2.0f * pi}},
        {"-100..100 at 50: twelve o'clock to pointer",
         -100.0,
         100.0,
         0.75f,
         {2.2f * pi},
         {1.8f * pi, 2.5f * pi}},
        {"-100..100 at -50: pointer to twelve o'clock",
         -100.0,
         100.0,
         0.25f,
         {1.8f * pi},
         {1.5f * pi, 2.2f * pi}},
        {"-10..100 at 0: from mid-travel, not from the value 0",
         -10.0,
         100.0,
         10.0f / 110.0f,
         {1.7f * pi},
         {1.3f * pi, 2.2f * pi}},
    };

    for (const auto& c : cases)
    {
        const auto knob = drawKnob ({0, 0, 112, 96}, c.minimum, c.maximum, c.position);
        for (const auto angle : c.creamAt)
            EXPECT_EQ (knob.onArcAt (angle), cream) << c.name << ", at " << angle / pi << " pi";
        for (const auto angle : c.trackAt)
            EXPECT_EQ (knob.onArcAt (angle), track) << c.name << ", at " << angle / pi << " pi";
    }
}

TEST (KelvaneLookAndFeel, DegenerateRotaryAreasStayNearTheirArea)
{
    // Below 20 pixels the body radius goes negative and is used as it is; the drawing stays small.
    for (const auto& area : {juce::Rectangle<int> (20, 20, 0, 0),
                             {20, 20, 5, 5},
                             {20, 20, 12, 12},
                             {20, 20, 20, 13},
                             {20, 20, 200, 1}})
    {
        // Only the outermost rows and columns of the canvas are checked, so any stroke reaching
        // them fails. For 12 by 12, the body radius is min(0, 0) / 2 - 4 = -4 and the arc radius
        // is 2. For 0 by 0 they are -10 and -4.
        const auto knob = drawKnob (area, -1.0, 1.0, 0.8f);
        const auto& image = knob.image;
        for (int x = 0; x < image.getWidth(); ++x)
            for (const auto y : {0, image.getHeight() - 1})
                ASSERT_EQ (image.getPixelAt (x, y), canvasColour)
                    << area.toString() << " at " << x << ", " << y;
        for (int y = 0; y < image.getHeight(); ++y)
            for (const auto x : {0, image.getWidth() - 1})
                ASSERT_EQ (image.getPixelAt (x, y), canvasColour)
                    << area.toString() << " at " << x << ", " << y;
    }
}
} // namespace
