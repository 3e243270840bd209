#include "editor/PluginEditor.h"

#include "processor/PluginProcessor.h"

MorvelianAudioProcessorEditor::MorvelianAudioProcessorEditor (MorvelianAudioProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit)
    , audioProcessor (processorToEdit)
{
    setLookAndFeel (&editorLookAndFeel);
    setSize (480, 404);
}

MorvelianAudioProcessorEditor::~MorvelianAudioProcessorEditor()
{
    setLookAndFeel (nullptr);
}
