/*
 * Helpers for the editor tests: rendering a component with its children to an image, making a
 * filled canvas, classifying a pixel by the nearest of a few colours, turning an angle into a
 * point, finding a slider's text box and building a left-button mouse event.
 */
#include "editor/EditorTestSupport.h"

#include <cmath>

namespace editortest
{
juce::Image render (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

juce::Image canvas (int width, int height, juce::Colour background)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics (image).fillAll (background);
    return image;
}

juce::Colour nearestOf (juce::Colour colour, std::initializer_list<juce::Colour> candidates)
{
    // Squared RGB distance with alpha ignored. The strict < keeps the earlier candidate on a tie,
    // and the list must not be empty because its first element is read.
    const auto distance = [colour] (juce::Colour other)
    {
        const auto dr = (int)colour.getRed() - (int)other.getRed();
        const auto dg = (int)colour.getGreen() - (int)other.getGreen();
        const auto db = (int)colour.getBlue() - (int)other.getBlue();
        return dr * dr + dg * dg + db * db;
    };

    auto nearest = *candidates.begin();
    for (const auto candidate : candidates)
        if (distance (candidate) < distance (nearest))
            nearest = candidate;
    return nearest;
}

juce::Colour pixelAt (const juce::Image& image, juce::Point<float> point)
{
    // Flooring picks the pixel a point lies in, negative coordinates included.
    return image.getPixelAt ((int)std::floor (point.x), (int)std::floor (point.y));
}

juce::Point<float> pointAtAngle (juce::Point<float> centre, float radius, float angle)
{
    // Angle 0 points straight up and positive angles turn clockwise, because screen y grows
    // downward.
    return {centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle)};
}

juce::Label* valueBoxOf (juce::Slider& slider)
{
    // Returns the first Label child, or nullptr when the slider has none.
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;
    return nullptr;
}

juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position,
                             juce::Point<float> mouseDownPosition, int numberOfClicks, bool wasDragged)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, &component, &component, now, mouseDownPosition, now, numberOfClicks,
                             wasDragged);
}
} // namespace editortest
