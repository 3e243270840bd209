#include "processor/PluginProcessor.h"

#include "editor/PluginEditor.h"
#include "processor/ChainArithmetic.h"
#include "processor/OnePole.h"
#include "processor/Parameters.h"
#include "processor/StateScreening.h"

#include <algorithm>
#include <cmath>

namespace
{
const juce::Identifier stateType{"PARAMS"};

constexpr double controlRampSeconds = 0.05;
constexpr double sixteenthRampSeconds = 0.15;

// Time constants of the transient detector and the Squeeze follower and boost, in seconds.
constexpr float fastAttackSeconds = 0.0005f;
constexpr float fastReleaseSeconds = 0.025f;
constexpr float slowAttackSeconds = 0.03f;
constexpr float slowReleaseSeconds = 0.18f;
constexpr float baselineRiseSeconds = 0.5f;
constexpr float levelAttackSeconds = 0.012f;
constexpr float levelReleaseSeconds = 0.11f;
constexpr float boostFallSeconds = 0.0008f;
constexpr float boostRiseSeconds = 0.04f;

constexpr float tiltRadiansPerSecond = 4398.23f;     // 2 pi x 700 Hz
constexpr float dcBlockRadiansPerSecond = 94.24778f; // 2 pi x 15 Hz

// A NaN or an infinity from upstream would stay in every follower and filter state; it enters as silence.
void silenceNonFiniteSamples (float* samples, int numSamples) noexcept
{
    // Written as a selection on every sample (finite ones keep their value), so that it runs on vectors.
    for (int i = 0; i < numSamples; ++i)
        samples[i] = std::isfinite (samples[i]) ? samples[i] : 0.0f;
}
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

void MorvelianAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    currentSampleRate = sampleRate;
    const auto fs = (float)sampleRate;

    fastAttackCoeff = followerCoefficient (fs, fastAttackSeconds);
    fastReleaseCoeff = followerCoefficient (fs, fastReleaseSeconds);
    slowAttackCoeff = followerCoefficient (fs, slowAttackSeconds);
    slowReleaseCoeff = followerCoefficient (fs, slowReleaseSeconds);
    baselineCoeff = followerCoefficient (fs, baselineRiseSeconds);

    for (float* state : carriedStatesOf (*this))
        *state = 0.0f;
    oversampledClipper.reset();
    for (auto& line : dryDelay)
        line.assign (chain::dryDelayLength, 0.0f);
    dryDelayWriteIndex = 0;

    // Notifies the host only when the latency changes, which is on the first preparation.
    setLatencySamples (OversampledClipper::latencySamples);

    dustGenerator.prepare (sampleRate);

    levelAttackCoeff = followerCoefficient (fs, levelAttackSeconds);
    levelReleaseCoeff = followerCoefficient (fs, levelReleaseSeconds);
    boostFallCoeff = followerCoefficient (fs, boostFallSeconds);
    boostRiseCoeff = followerCoefficient (fs, boostRiseSeconds);

    tiltCoeff = onePoleCoefficient (tiltRadiansPerSecond, fs);
    dcCoeff = onePoleCoefficient (dcBlockRadiansPerSecond, fs);

    for (auto* smoothed : {&punchSmoothed, &dustSmoothed, &squeezeSmoothed, &tiltSmoothed})
        smoothed->reset (sampleRate, controlRampSeconds);

    punchSmoothed.setCurrentAndTargetValue (punchParam->load() * chain::percentToUnit);
    dustSmoothed.setCurrentAndTargetValue (dustParam->load() * chain::percentToUnit);
    squeezeSmoothed.setCurrentAndTargetValue (squeezeParam->load() * chain::percentToUnit);
    tiltSmoothed.setCurrentAndTargetValue (tiltParam->load() * chain::percentToUnit);

    // The sixteenth note at the default tempo, without the block set-up's limits.
    sixteenthSmoothed.reset (sampleRate, sixteenthRampSeconds);
    sixteenthSmoothed.setCurrentAndTargetValue (
        chain::sixteenthNoteSamples (chain::defaultTempoBpm, sampleRate));

    controlBuffer.setSize (numControlChannels, std::max (1, maximumExpectedSamplesPerBlock));
}

void MorvelianAudioProcessor::releaseResources() {}

void MorvelianAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer,
                                            juce::MidiBuffer& /*midiMessages*/)
{
    runChain (buffer, Heard::processed);
}

// A bypassed block still reports 48 samples of latency, so it gives the input 48 samples late, out of the dry
// path's own history: no jump when bypass starts, and the chain, running on, is where an uninterrupted one
// would be when it ends.
void MorvelianAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer,
                                                    juce::MidiBuffer& /*midiMessages*/)
{
    runChain (buffer, Heard::dry);
}

void MorvelianAudioProcessor::runChain (juce::AudioBuffer<float>& buffer, Heard heard)
{
    const juce::ScopedNoDenormals noDenormals;

    const auto block = setUpBlock (buffer);
    if (block.isEmpty())
        return;

    for (int c = 0; c < block.numChannels; ++c)
        silenceNonFiniteSamples (buffer.getWritePointer (c), block.numSamples);

    if (useBlockwisePasses)
    {
        runControlPassBlockwise (buffer, block);
        runAudioPassBlockwise (buffer, block, heard);
    }
    else
    {
        runControlPass (buffer, block);
        runAudioPass (buffer, block, heard);
    }

    // Finite input of absurd size (beyond 1e37) can still overflow inside the chain; start it afresh then.
    if (!carriedStateIsFinite())
        clearCarriedSignalState();
}

bool MorvelianAudioProcessor::carriedStateIsFinite() const noexcept
{
    const auto states = carriedStatesOf (*this);
    return std::all_of (states.begin(), states.end(),
                        [] (const float* state) { return std::isfinite (*state); });
}

// As a fresh preparation leaves the chain, but for the coefficients, the smoothers and the random sequence.
void MorvelianAudioProcessor::clearCarriedSignalState() noexcept
{
    for (float* state : carriedStatesOf (*this))
        *state = 0.0f;
    oversampledClipper.reset();
    for (auto& line : dryDelay)
        std::fill (line.begin(), line.end(), 0.0f);
    dustGenerator.clearSignalState();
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
    if (!StateScreening::isSafeToParse (data, sizeInBytes))
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);

    // The tag is compared without regard to letter case; the tree then takes the tag's own spelling.
    // (hasTagName compares the same way but asserts in debug builds when the case differs.)
    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase (parameterTree.state.getType().toString()))
        return;

    // Built in full before the swap, so a block that fails here changes nothing.
    const auto newState = juce::ValueTree::fromXml (*xml);

    if (!StateScreening::isSoundState (newState, parameterTree))
        return;

    parameterTree.replaceState (newState);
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
