#pragma once

#include "editor/KelvaneLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class MorvelianAudioProcessor;

// The plug-in's fixed-size window: a header with the product and maker names, a large Punch knob and a row
// of Dust, Squeeze and Tilt knobs, each bound to its parameter.
class MorvelianAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit MorvelianAudioProcessorEditor (MorvelianAudioProcessor& processorToEdit);
    ~MorvelianAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    void setupCaptionLabel (juce::Label& label, const juce::String& text);
    void setupKnob (juce::Slider& knob);

    MorvelianAudioProcessor& audioProcessor;

    // Declared before everything that draws with it, and detached first in the destructor.
    KelvaneLookAndFeel editorLookAndFeel;

    juce::Label titleLabel;
    juce::Label vendorLabel;
    juce::Label punchLabel;
    juce::Label dustLabel;
    juce::Label squeezeLabel;
    juce::Label tiltLabel;

    juce::Slider punchKnob;
    juce::Slider dustKnob;
    juce::Slider squeezeKnob;
    juce::Slider tiltKnob;

    // Declared after the knobs, so each attachment lets go of its knob before the knob is destroyed.
    std::unique_ptr<SliderAttachment> punchAttachment;
    std::unique_ptr<SliderAttachment> dustAttachment;
    std::unique_ptr<SliderAttachment> squeezeAttachment;
    std::unique_ptr<SliderAttachment> tiltAttachment;

    friend struct EditorInspector; // white-box access for the tests

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MorvelianAudioProcessorEditor)
};
