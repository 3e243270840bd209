#pragma once

#include "support/MessageLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <initializer_list>

namespace editortest
{
using testsupport::runMessageLoopUntil;

// The knob's colours as drawn, and the default rotary travel, written out here so that the tests do not
// take them from the code they check.
namespace knob
{
inline const juce::Colour track{0xff38424f};
inline const juce::Colour cream{0xffe9e5d9}; // value arc and pointer
inline const juce::Colour bodyTop{0xff3a4655};
inline const juce::Colour bodyMiddle{0xff313c4a}; // halfway down the body's gradient
inline const juce::Colour bodyBottom{0xff29323f};
inline const juce::Colour bodyOutline{0xff141b24};

inline const float startAngle = juce::MathConstants<float>::pi * 1.2f;
inline const float endAngle = juce::MathConstants<float>::pi * 2.8f;
} // namespace knob

// The component drawn by the software renderer at scale 1, as the window would show it.
juce::Image render (juce::Component& component);

// An opaque image of the given colour, to draw on.
juce::Image canvas (int width, int height, juce::Colour background);

// Of the candidates, the one nearest to the colour (anti-aliased edges blend into their surroundings).
juce::Colour nearestOf (juce::Colour colour, std::initializer_list<juce::Colour> candidates);

// The pixel under the point, for points given in floating-point coordinates.
juce::Colour pixelAt (const juce::Image& image, juce::Point<float> point);

// The point at the given angle (radians, clockwise from twelve o'clock) and distance from the centre.
juce::Point<float> pointAtAngle (juce::Point<float> centre, float radius, float angle);

// The label the slider shows its value in.
juce::Label* valueBoxOf (juce::Slider& slider);

// A left-button mouse event on the component.
juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position,
                             juce::Point<float> mouseDownPosition, int numberOfClicks, bool wasDragged);
} // namespace editortest
