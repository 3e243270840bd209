/*
 * Draws the editor's rotary knobs and tick boxes and chooses its fonts, layered on LookAndFeel_V4.
 * The constructor sets colour defaults from Palette. The draw overrides derive all geometry from
 * the bounds JUCE passes in, using the constants below, given in pixels or as shares of the knob
 * body's radius. drawRotarySlider paints back to front: track arc, value arc, gradient body,
 * outline, pointer. Label and combo-box fonts all come from one helper, so they share the default
 * monospaced face.
 */
#include "editor/KelvaneLookAndFeel.h"

#include "editor/Palette.h"

#include <cmath>

namespace
{
// Knob geometry in pixels: the area is inset from the slider's bounds, the body is inset from the
// area, and the arcs sit outside the body.
constexpr float knobAreaInset = 6.0f;
constexpr float knobBodyInset = 4.0f;
constexpr float arcGapOutsideBody = 6.0f;
constexpr float arcThickness = 3.0f;
constexpr float bodyOutlineThickness = 1.5f;
constexpr float pointerThickness = 2.4f;
// The pointer runs from 30 % to 86 % of the body radius, measured out from the centre.
constexpr float pointerInnerShare = 0.3f;
constexpr float pointerOuterShare = 0.86f;
// A value this close to the arc origin (as a proportion of the travel) draws no value arc.
constexpr float valueArcThreshold = 0.002f;

constexpr float tickBoxCornerSize = 3.0f;
constexpr float tickBoxOutlineThickness = 1.6f;
constexpr float tickCrossInsetShareOfWidth = 0.3f;
constexpr float tickCrossThickness = 1.8f;

// The 17-pixel bold height is used for labels inside sliders (value boxes); other labels use the
// 14-pixel plain height.
constexpr float valueBoxFontHeight = 17.0f;
constexpr float labelFontHeight = 14.0f;
constexpr float comboBoxFontHeight = 14.0f;

// The system's default monospaced typeface, by the framework's placeholder name. (JUCE 7 has no FontOptions;
// this constructor makes the same font.)
juce::Font monospacedFont (float height, int styleFlags)
{
    return juce::Font (juce::Font::getDefaultMonospacedFontName(), height, styleFlags);
}

juce::Path arcPath (float cx, float cy, float radius, float fromAngle, float toAngle)
{
    juce::Path path;
    // Passing true starts a new sub-path, so each path holds one open arc. JUCE measures these
    // angles in radians, clockwise from 12 o'clock.
    path.addCentredArc (cx, cy, radius, radius, 0.0f, fromAngle, toAngle, true);
    return path;
}

// Shared by the track arc and the value arc; rounded caps on both ends.
const juce::PathStrokeType arcStroke{arcThickness, juce::PathStrokeType::curved,
                                     juce::PathStrokeType::rounded};
} // namespace

KelvaneLookAndFeel::KelvaneLookAndFeel()
{
    // These are defaults only; a component that sets its own colour for an ID overrides them.
    setColour (juce::ResizableWindow::backgroundColourId, Palette::windowBackground);
    setColour (juce::Label::textColourId, Palette::lightText);
    setColour (juce::Slider::textBoxTextColourId, Palette::valueBoxText);
    setColour (juce::Slider::textBoxBackgroundColourId, Palette::valueBoxBackground);
    setColour (juce::Slider::textBoxOutlineColourId, Palette::valueBoxOutline);
    setColour (juce::ToggleButton::textColourId, Palette::lightText);
}

void KelvaneLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component&, float x, float y, float w, float h,
                                      bool ticked, bool, bool, bool)
{
    g.setColour (ticked ? Palette::tickBoxTicked : Palette::tickBoxUnticked);
    // Insetting by 1 pixel on each side keeps the stroke inside the box, and jmax stops tiny boxes
    // from getting a negative size. For example, a 20x20 box gives an 18x18 outline at (x + 1, y +
    // 1).
    g.drawRoundedRectangle (x + 1.0f, y + 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f),
                            tickBoxCornerSize, tickBoxOutlineThickness);

    if (!ticked)
        return;

    // A cross, inset from the whole box by a share of its width on all four sides.
    const auto inset = tickCrossInsetShareOfWidth * w;
    // With w = 20 the inset is 6, so the cross spans x + 6 to x + 14. The height is inset by the
    // same width-based amount, and the jmax clamps stop a small box from inverting the cross.
    const auto left = x + inset;
    const auto top = y + inset;
    const auto right = left + juce::jmax (0.0f, w - 2.0f * inset);
    const auto bottom = top + juce::jmax (0.0f, h - 2.0f * inset);

    g.setColour (Palette::marking);
    g.drawLine (left, top, right, bottom, tickCrossThickness);
    g.drawLine (left, bottom, right, top, tickCrossThickness);
}

void KelvaneLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                           float sliderPosProportional, float rotaryStartAngle,
                                           float rotaryEndAngle, juce::Slider& slider)
{
    // For a 160x160 slider: the area is 148, bodyRadius is 70, arcRadius is 76, and the centre
    // lies at x + 80, y + 80.
    const auto areaWidth = juce::jmax (0.0f, (float)width - 2.0f * knobAreaInset);
    const auto areaHeight = juce::jmax (0.0f, (float)height - 2.0f * knobAreaInset);
    const auto bodyRadius = juce::jmin (areaWidth, areaHeight) * 0.5f - knobBodyInset; // may go negative
    const auto cx = (float)x + knobAreaInset + areaWidth * 0.5f;
    const auto cy = (float)y + knobAreaInset + areaHeight * 0.5f;
    const auto arcRadius = bodyRadius + arcGapOutsideBody;

    const auto travel = rotaryEndAngle - rotaryStartAngle;
    // The pointer angle is linear in the proportion: 0 gives the start angle, 1 the end angle.
    const auto pointerAngle = rotaryStartAngle + sliderPosProportional * travel;

    // Bipolar ranges grow their value arc from mid-travel, all others from the start of the travel.
    const auto originPos = slider.getMinimum() < 0.0 ? 0.5f : 0.0f;
    const auto originAngle = rotaryStartAngle + originPos * travel;

    g.setColour (Palette::knobTrack);
    g.strokePath (arcPath (cx, cy, arcRadius, rotaryStartAngle, rotaryEndAngle), arcStroke);

    // Skips the value arc when the proportion lies within 0.002 of the origin, for example a
    // bipolar knob at 0.5005.
    if (std::abs (sliderPosProportional - originPos) > valueArcThreshold)
    {
        g.setColour (Palette::marking);
        // jmin and jmax order the ends, so the arc is drawn whichever side of the origin the
        // pointer lies. For a bipolar knob at 0.25, it runs from the pointer to mid-travel.
        g.strokePath (arcPath (cx, cy, arcRadius, juce::jmin (pointerAngle, originAngle),
                               juce::jmax (pointerAngle, originAngle)),
                      arcStroke);
    }

    const auto bodyDiameter = 2.0f * bodyRadius;
    const auto bodyLeft = cx - bodyRadius;
    const auto bodyTop = cy - bodyRadius;

    // A vertical gradient from the top of the body to its bottom.
    g.setGradientFill (juce::ColourGradient (Palette::knobBodyTop, cx, cy - bodyRadius,
                                             Palette::knobBodyBottom, cx, cy + bodyRadius, false));
    g.fillEllipse (bodyLeft, bodyTop, bodyDiameter, bodyDiameter);

    g.setColour (Palette::knobOutline);
    g.drawEllipse (bodyLeft, bodyTop, bodyDiameter, bodyDiameter, bodyOutlineThickness);

    // Because the angle runs clockwise from 12 o'clock, x grows with the sine and y shrinks with
    // the cosine. An angle of 0 points straight up.
    const auto sine = std::sin (pointerAngle);
    const auto cosine = std::cos (pointerAngle);
    const auto innerDistance = pointerInnerShare * bodyRadius;
    const auto outerDistance = pointerOuterShare * bodyRadius;

    g.setColour (Palette::marking);
    g.drawLine (cx + innerDistance * sine, cy - innerDistance * cosine, cx + outerDistance * sine,
                cy - outerDistance * cosine, pointerThickness);
}

juce::Font KelvaneLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return monospacedFont (comboBoxFontHeight, juce::Font::plain);
}

juce::Font KelvaneLookAndFeel::getLabelFont (juce::Label& label)
{
    // A value box is a label whose direct parent is a slider; every other label gets the smaller
    // plain face.
    if (dynamic_cast<juce::Slider*> (label.getParentComponent()) != nullptr)
        return monospacedFont (valueBoxFontHeight, juce::Font::bold);

    return monospacedFont (labelFontHeight, juce::Font::plain);
}
