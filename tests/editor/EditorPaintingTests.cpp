/*
 * Renders the editor at its default 480 x 404 size and checks the image pixel by pixel. The checks
 * cover the teal strip and the background where no child lies, the size and alignment of the
 * header text, the value boxes, and each knob's body, pointer and arcs at the parameters'
 * defaults. The EditorPainting fixture takes one snapshot when it is built, after the base fixture
 * has made the editor. The strip test renders its own images at other sizes. Flat fills are
 * matched exactly, and nearestOf classifies pixels where gradients or anti-aliasing blend colours.
 */
#include "editor/EditorFixture.h"
#include "editor/EditorTestSupport.h"

namespace
{
using editortest::nearestOf;
using editortest::pixelAt;
using editortest::pointAtAngle;

// Exact colours the editor paints. The knob colours and angles come from editortest::knob.
const juce::Colour background{0xff1a222e};
const juce::Colour headerStrip{0xff5f8b86};
const juce::Colour headerText{0xff16202b};
const juce::Colour valueBoxFill{0xff2b3643};
using namespace editortest::knob;

const float pi = juce::MathConstants<float>::pi;

// The editor as the window shows it at the parameters' defaults.
class EditorPainting : public EditorFixture
{
protected:
    // Initialised after the base class's editor, so it shows the editor at its constructed size
    // and default values.
    juce::Image image = editortest::render (editor);

    // Every pixel of the area has exactly the colour.
    void expectFilled (juce::Rectangle<int> area, juce::Colour colour, const char* what) const
    {
        // ASSERT stops at the first wrong pixel, so a wrong area reports one pixel and not
        // thousands.
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                ASSERT_EQ (image.getPixelAt (x, y), colour) << what << " at " << x << ", " << y;
    }

    // The rows and columns of the area holding a pixel that differs from its fill.
    juce::Rectangle<int> extentOfMarks (juce::Rectangle<int> area, juce::Colour fill) const
    {
        // Starts empty and grows by union. It stays empty when every pixel matches the fill.
        juce::Rectangle<int> extent;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y) != fill)
                    extent =
                        extent.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : extent.getUnion ({x, y, 1, 1});
        return extent;
    }
};

TEST_F (EditorPainting, FillsTheWindowAndATealHeaderStripAndNothingElseOutsideItsChildren)
{
    // The default size, the same one the layout tests call the window's own size.
    ASSERT_EQ (image.getWidth(), 480);
    ASSERT_EQ (image.getHeight(), 404);

    // The strip, where no header text lies.
    expectFilled ({0, 0, 480, 6}, headerStrip, "header strip above the labels");
    expectFilled ({0, 38, 480, 6}, headerStrip, "header strip below the labels");
    expectFilled ({0, 0, 16, 44}, headerStrip, "header strip, left inset");
    expectFilled ({464, 0, 16, 44}, headerStrip, "header strip, right inset");

    // The window where the layout leaves room: only the background shows (no splash logo or anything else).
    expectFilled ({0, 44, 480, 14}, background, "body top inset");
    expectFilled ({0, 390, 480, 14}, background, "body bottom inset");
    expectFilled ({0, 44, 16, 360}, background, "left inset");
    expectFilled ({464, 44, 16, 360}, background, "right inset");
    expectFilled ({0, 234, 480, 10}, background, "gap between the rows");
    // Rows 80 to 233 beside the knob: 159 - 16 = 143 columns on the left, and from 159 + 162 = 321
    // to 464 on the right.
    expectFilled ({16, 80, 143, 154}, background, "left of the Punch knob");
    expectFilled ({321, 80, 143, 154}, background, "right of the Punch knob");
}

TEST_F (EditorPainting, HeaderTextsShowInTheLabelFontNotTheirOwn)
{
    // 14-pixel plain monospaced capitals: about 10 rows high and 8 columns a letter; the stored 22-point bold
    // fonts would be some 16 rows high and half as wide again.
    const auto title = extentOfMarks (inspector.titleLabel().getBounds(), headerStrip);
    const auto vendor = extentOfMarks (inspector.vendorLabel().getBounds(), headerStrip);

    EXPECT_GE (title.getHeight(), 7) << title.toString();
    EXPECT_LE (title.getHeight(), 12) << title.toString();
    // The title's text may be at most 81 columns wide, and the maker's at most 45.
    EXPECT_LE (title.getWidth(), 9 * 9) << title.toString();
    // The text must start within two columns of the label's left edge at 16; likewise the maker's
    // text must end within two columns of its right edge at 464.
    EXPECT_LE (title.getX(), 18) << "left-aligned: " << title.toString();

    EXPECT_GE (vendor.getHeight(), 7) << vendor.toString();
    EXPECT_LE (vendor.getHeight(), 12) << vendor.toString();
    EXPECT_LE (vendor.getWidth(), 5 * 9) << vendor.toString();
    EXPECT_GE (vendor.getRight(), 462) << "right-aligned: " << vendor.toString();

    // The letters are dark on the strip.
    int darkPixels = 0;
    // Counts the pixels closer to the text colour than to the strip, since anti-aliased edges
    // blend the two.
    for (int y = title.getY(); y < title.getBottom(); ++y)
        for (int x = title.getX(); x < title.getRight(); ++x)
            if (nearestOf (image.getPixelAt (x, y), {headerStrip, headerText}) == headerText)
                ++darkPixels;
    EXPECT_GT (darkPixels, 50);
}

TEST_F (EditorPainting, ValueBoxesAreFilledWithoutAnOutlineAndShowTheirText)
{
    for (auto* knob : inspector.knobs())
    {
        // The value box's bounds are relative to the slider, so adding the slider's position puts
        // them in editor coordinates.
        const auto box = editortest::valueBoxOf (*knob)->getBounds() + knob->getPosition();
        ASSERT_EQ (box.getWidth(), 92);
        ASSERT_EQ (box.getHeight(), 28);
        EXPECT_EQ (box.getBottom(), knob->getBottom());

        // Right and bottom edges are exclusive, hence the -1s. A corner that is exactly the fill
        // shows no outline there.
        for (const auto& corner :
             {box.getTopLeft(), box.getTopRight().translated (-1, 0), box.getBottomLeft().translated (0, -1),
              box.getBottomRight().translated (-1, -1)})
            EXPECT_EQ (image.getPixelAt (corner.x, corner.y), valueBoxFill) << corner.toString();

        const auto text = extentOfMarks (box, valueBoxFill);
        EXPECT_FALSE (text.isEmpty()) << box.toString();
        EXPECT_LE (text.getHeight(), 14) << "17-pixel digits: " << text.toString();
    }
}

// One knob's expected picture: its index among the inspector's knobs, its centre in editor pixels,
// its default as a fraction of travel, and whether it is bipolar, which is checked by the absence
// of any arc at mid-travel.
struct KnobPicture
{
    size_t knob;
    juce::Point<float> centre; // where the framework's slider layout and the look-and-feel put it
    float position;            // of the travel, at the parameter's default
    bool bipolar;
};

TEST_F (EditorPainting, KnobsShowBodyPointerAndValueArcAtTheirDefaults)
{
    const KnobPicture knobs[] = {
        {0, {240.0f, 143.0f}, 0.35f, false},
        {1, {90.0f, 314.0f}, 0.2f, false},
        {2, {239.0f, 314.0f}, 0.3f, false},
        {3, {389.0f, 314.0f}, 0.5f, true},
    };

    for (const auto& k : knobs)
    {
        SCOPED_TRACE (parameterIDs[k.knob]);
        auto& knob = *inspector.knobs()[k.knob];
        const auto area = knob.getLookAndFeel().getSliderLayout (knob).sliderBounds + knob.getPosition();
        // The look-and-feel's slider area less 6 on each side. An area 162 by 126 at (159, 80)
        // would give the centre (159 + 6 + 75, 80 + 6 + 57) = (240, 143).
        const auto centre =
            juce::Point<float> ((float)area.getX() + 6.0f + (float)(area.getWidth() - 12) * 0.5f,
                                (float)area.getY() + 6.0f + (float)(area.getHeight() - 12) * 0.5f);
        ASSERT_EQ (centre, k.centre);
        // Half the smaller inset side, less 4. For that area this is min (150, 114) / 2 - 4 = 53,
        // with the arcs 6 further out at 59.
        const auto bodyRadius = (float)juce::jmin (area.getWidth() - 12, area.getHeight() - 12) * 0.5f - 4.0f;
        const auto arcRadius = bodyRadius + 6.0f;

        // On the arcs: track or value arc. On the body (whose upper gradient comes close to the track's
        // colour): its gradient or the pointer.
        const auto onArc = [this] (juce::Point<float> point) {
            return nearestOf (pixelAt (image, point), {background, track, cream});
        };
        // Collapses the body's three gradient colours into bodyMiddle, so only body against
        // pointer is decided.
        const auto onBody = [this] (juce::Point<float> point)
        {
            const auto nearest = nearestOf (pixelAt (image, point), {cream, bodyTop, bodyMiddle, bodyBottom});
            return nearest == cream ? cream : bodyMiddle;
        };

        EXPECT_EQ (onBody (centre), bodyMiddle) << "body at the centre";
        // Also rules out the track and the value-box fill at the centre, which onBody would report
        // as body.
        EXPECT_EQ (nearestOf (pixelAt (image, centre), {background, track, bodyMiddle, valueBoxFill}),
                   bodyMiddle);

        // Angles follow pointAtAngle: 0 points straight up and angles grow clockwise.
        const auto pointerAngle = startAngle + k.position * (endAngle - startAngle);
        EXPECT_EQ (onBody (pointAtAngle (centre, 0.6f * bodyRadius, pointerAngle)), cream) << "pointer";
        // Half a radian past the pointer is body again, so the pointer is a narrow line and not a
        // filled sector.
        EXPECT_EQ (onBody (pointAtAngle (centre, 0.6f * bodyRadius, pointerAngle + 0.5f)), bodyMiddle);

        // 2π is twelve o'clock under pointAtAngle, so the three samples straddle the top of the
        // arc.
        if (k.bipolar)
        {
            // At mid-travel: no value arc, not even a dot at twelve o'clock.
            for (const auto angle : {2.0f * pi - 0.3f, 2.0f * pi, 2.0f * pi + 0.3f})
                EXPECT_EQ (onArc (pointAtAngle (centre, arcRadius, angle)), track) << angle / pi << " pi";
        }
        else
        {
            // Halfway between the start and the pointer lies inside the value arc; 0.3 past the
            // pointer lies beyond it, on the track.
            const auto midArc = (startAngle + pointerAngle) * 0.5f;
            EXPECT_EQ (onArc (pointAtAngle (centre, arcRadius, midArc)), cream) << "value arc";
            EXPECT_EQ (onArc (pointAtAngle (centre, arcRadius, pointerAngle + 0.3f)), track) << "track";
        }
    }
}

TEST_F (EditorPainting, HeaderStripIsAsHighAsTheWindowAllowsAndAsWideAsTheWindow)
{
    for (const auto& [width, height] : {std::pair{333, 100}, {300, 30}, {481, 44}})
    {
        editor.setSize (width, height);
        const auto picture = editortest::render (editor);
        // The strip is 44 rows high, or the whole window when the window is lower, as at 300 x 30
        // and 481 x 44. The loop checks its four corner pixels.
        const auto strip = juce::jmin (44, height);
        for (const auto& [x, y] : {std::pair{0, 0}, {width - 1, 0}, {width - 1, strip - 1}, {0, strip - 1}})
            EXPECT_EQ (picture.getPixelAt (x, y), headerStrip)
                << width << " x " << height << " at " << x << ", " << y;
        // Row 44, just below the strip, exists only when the window is higher than 44.
        if (height > 44)
            EXPECT_EQ (picture.getPixelAt (width - 1, 44), background) << width << " x " << height;
    }
}

TEST_F (EditorPainting, WritesAPictureOfTheEditorAtDefaultValues)
{
    const juce::File file (MORVELIAN_EDITOR_PICTURE);
    // Deleted first so that a file left from an earlier run cannot pass the read-back checks.
    file.deleteFile();
    {
        // The inner scope closes the stream, and with it the file, before the file is read back.
        juce::FileOutputStream stream (file);
        ASSERT_TRUE (stream.openedOk()) << file.getFullPathName();
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, stream));
    }

    const auto readBack = juce::ImageFileFormat::loadFrom (file);
    ASSERT_TRUE (readBack.isValid());
    EXPECT_EQ (readBack.getBounds(), image.getBounds());
    // A pixel inside the Squeeze knob, compared as a check that the decoded picture holds the same
    // content.
    EXPECT_EQ (readBack.getPixelAt (240, 300), image.getPixelAt (240, 300));
}
} // namespace
