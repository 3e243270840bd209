#include "processor/PluginProcessor.h"

#include "editor/PluginEditor.h"
#include "processor/Parameters.h"

namespace
{
const juce::Identifier stateType{"PARAMS"};
} // namespace

MorvelianAudioProcessor::MorvelianAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , parameterTree (*this, nullptr, stateType, createParameterLayout())
{
    // Resolved once here: the audio thread reads each value with one atomic load, never by ID.
    punchParam = parameterTree.getRawParameterValue (ParameterIDs::punch);
    dustParam = parameterTree.getRawParameterValue (ParameterIDs::dust);
    squeezeParam = parameterTree.getRawParameterValue (ParameterIDs::squeeze);
    tiltParam = parameterTree.getRawParameterValue (ParameterIDs::tilt);
}

MorvelianAudioProcessor::~MorvelianAudioProcessor() = default;

const juce::String MorvelianAudioProcessor::getName() const
{
    return "MORVELIAN";
}

void MorvelianAudioProcessor::prepareToPlay (double /*sampleRate*/, int /*maximumExpectedSamplesPerBlock*/) {}

void MorvelianAudioProcessor::releaseResources() {}

void MorvelianAudioProcessor::processBlock (juce::AudioBuffer<float>& /*buffer*/,
                                            juce::MidiBuffer& /*midiMessages*/)
{
}

double MorvelianAudioProcessor::getTailLengthSeconds() const
{
    return 0.0;
}

bool MorvelianAudioProcessor::acceptsMidi() const
{
    return false;
}

bool MorvelianAudioProcessor::producesMidi() const
{
    return false;
}

juce::AudioProcessorEditor* MorvelianAudioProcessor::createEditor()
{
    return new MorvelianAudioProcessorEditor (*this);
}

bool MorvelianAudioProcessor::hasEditor() const
{
    return true;
}

int MorvelianAudioProcessor::getNumPrograms()
{
    return 1;
}

int MorvelianAudioProcessor::getCurrentProgram()
{
    return 0;
}

void MorvelianAudioProcessor::setCurrentProgram (int /*index*/) {}

const juce::String MorvelianAudioProcessor::getProgramName (int /*index*/)
{
    return {};
}

void MorvelianAudioProcessor::changeProgramName (int /*index*/, const juce::String& /*newName*/) {}

void MorvelianAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = parameterTree.copyState();

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void MorvelianAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = getXmlFromBinary (data, sizeInBytes);

    // The tag is compared without regard to letter case; the tree then takes the tag's own spelling.
    if (xml != nullptr && xml->hasTagName (parameterTree.state.getType()))
        parameterTree.replaceState (juce::ValueTree::fromXml (*xml));
}

bool MorvelianAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();

    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == out;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new MorvelianAudioProcessor();
}
