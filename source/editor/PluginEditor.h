#pragma once

#include "editor/KelvaneLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

class MorvelianAudioProcessor;

class MorvelianAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit MorvelianAudioProcessorEditor (MorvelianAudioProcessor& processorToEdit);
    ~MorvelianAudioProcessorEditor() override;

private:
    MorvelianAudioProcessor& audioProcessor;
    KelvaneLookAndFeel editorLookAndFeel;
};
