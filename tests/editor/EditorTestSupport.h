#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <initializer_list>

namespace editortest
{
// Runs the message loop until the condition holds or the time runs out; returns the condition.
bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs = 5000);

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
