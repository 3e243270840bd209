#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's own look: dark blue-grey colour defaults, arc-and-body rotary knobs, a crossed tick box and
// the default monospaced typeface for labels and combo boxes. Everything else is LookAndFeel_V4's.
class KelvaneLookAndFeel : public juce::LookAndFeel_V4
{
public:
    KelvaneLookAndFeel();

    void drawTickBox (juce::Graphics& g, juce::Component& button, float x, float y, float w, float h,
                      bool ticked, bool isEnabled, bool shouldDrawButtonAsHighlighted,
                      bool shouldDrawButtonAsDown) override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider& slider) override;

    juce::Font getComboBoxFont (juce::ComboBox& comboBox) override;

    // Decides the drawn font of every label, whatever font the label itself holds: value boxes (labels
    // living directly in a slider) are larger and bold.
    juce::Font getLabelFont (juce::Label& label) override;
};
