#include "processor/PluginProcessor.h"

#include "editor/PluginEditor.h"
#include "processor/Parameters.h"
#include "processor/SoftClip.h"
#include "processor/StateScreening.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
const juce::Identifier stateType{"PARAMS"};
} // namespace

namespace
{
constexpr float percentToUnit = 0.01f;
constexpr double controlRampSeconds = 0.05;
constexpr double sixteenthRampSeconds = 0.15;

constexpr double defaultTempoBpm = 120.0;
constexpr double minimumTempoBpm = 20.0;
constexpr double maximumTempoBpm = 300.0;
constexpr float minimumSixteenthSamples = 512.0f;
constexpr float maximumSixteenthSeconds = 0.6f;

constexpr int dryDelayLength = OversampledClipper::latencySamples + 1; // written before it is read
constexpr float tiltRadiansPerSecond = 4398.23f;                       // 2 pi x 700 Hz
constexpr float dcBlockRadiansPerSecond = 94.24778f;                   // 2 pi x 15 Hz
constexpr float gainFloorDb = -120.0f;

constexpr float maximumSqueezeMix = 0.9f;
constexpr float tiltDbAtFullScale = 9.0f;
constexpr float transientFloor = 1.0e-5f;      // fast envelope below -100 dBFS: no transient, baseline held
constexpr float transientRangeDb = 14.0f;      // rise above the baseline that counts as a full transient
constexpr float squeezeActiveFloor = 1.0e-4f;  // smoothed Squeeze at or below this boosts nothing
constexpr float maximumBoostDb = 26.0f;        // at full Squeeze
constexpr float boostPerDbBelowCeiling = 0.7f; // dB of boost per dB of level below the ceiling
constexpr float boostCeilingDb = -6.0f;        // levels at or above it get no boost
constexpr float boostFadeStartDb = -75.0f;     // levels at or below it get no boost
constexpr float boostFadeRangeDb = 20.0f;      // full boost from -55 dBFS

constexpr float punchDriveRange = 2.6f;
constexpr float punchThresholdRange = 0.5f;
constexpr float punchKnee = 0.5f;
constexpr float crackleScale = 9.0f;
constexpr float crackleGain = 2.5f;
constexpr float squeezeCeiling = 0.5012f;
constexpr float squeezeMagnitudeFloor = 1.0e-6f;
constexpr float finalClipThreshold = 0.88f;
constexpr float finalClipKnee = 0.12f;

// exp(-1 / (fs * T)): the share of its old value that a follower with time constant T keeps per sample.
float followerCoefficient (float sampleRate, float seconds) noexcept
{
    return std::exp (-1.0f / (sampleRate * seconds));
}

// 1 - exp(-w / fs): the fraction of the distance to its input that a one-pole low-pass covers per sample.
float onePoleCoefficient (float radiansPerSecond, float sampleRate) noexcept
{
    return 1.0f - std::exp (-radiansPerSecond / sampleRate);
}

// One-pole follower that rises with one coefficient and falls (or holds) with the other.
float followLevel (float level, float input, float attackCoeff, float releaseCoeff) noexcept
{
    const float k = input > level ? attackCoeff : releaseCoeff;
    return (1.0f - k) * input + k * level;
}

// Length of a sixteenth note in samples at the given tempo: a quarter of a beat.
float sixteenthNoteSamples (double bpm, double sampleRate) noexcept
{
    return (float)(60.0 / bpm * sampleRate) * 0.25f;
}

// The sixteenth note kept between 512 samples and 0.6 s; the lower limit wins when both apply.
float limitedSixteenthNoteSamples (double bpm, double sampleRate) noexcept
{
    const float length = sixteenthNoteSamples (bpm, sampleRate);
    const float upperLimit = (float)sampleRate * maximumSixteenthSeconds;

    if (length < minimumSixteenthSamples)
        return minimumSixteenthSamples;
    return upperLimit < length ? upperLimit : length;
}

// A ramp under way continues undisturbed when the new target equals the present one up to rounding. JUCE
// 7.0.5's SmoothedValue restarts its ramp for any change at all; later versions compare like this.
bool targetsApproximatelyEqual (float a, float b) noexcept
{
    if (!(std::isfinite (a) && std::isfinite (b)))
        return a == b;

    const float difference = std::abs (a - b);
    return difference <= std::numeric_limits<float>::min() ||
           difference <= std::numeric_limits<float>::epsilon() * std::max (std::abs (a), std::abs (b));
}

template <typename Smoothed>
void setTarget (Smoothed& smoothed, float target) noexcept
{
    if (!targetsApproximatelyEqual (target, smoothed.getTargetValue()))
        smoothed.setTargetValue (target);
}

// A NaN or an infinity from upstream would stay in every follower and filter state; it enters as silence.
void silenceNonFiniteSamples (float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        if (!std::isfinite (samples[i]))
            samples[i] = 0.0f;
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

    fastAttackCoeff = followerCoefficient (fs, 0.0005f);
    fastReleaseCoeff = followerCoefficient (fs, 0.025f);
    slowAttackCoeff = followerCoefficient (fs, 0.03f);
    slowReleaseCoeff = followerCoefficient (fs, 0.18f);
    baselineCoeff = followerCoefficient (fs, 0.5f);
    fastEnvelope = 0.0f;
    slowEnvelope = 0.0f;
    baselineDb = 0.0f;

    oversampledClipper.reset();
    for (auto& line : dryDelay)
        line.assign (dryDelayLength, 0.0f);
    dryDelayWriteIndex = 0;

    // Notifies the host only when the latency changes, which is on the first preparation.
    setLatencySamples (OversampledClipper::latencySamples);

    dustGenerator.prepare (sampleRate);

    levelAttackCoeff = followerCoefficient (fs, 0.012f);
    levelReleaseCoeff = followerCoefficient (fs, 0.11f);
    boostFallCoeff = followerCoefficient (fs, 0.0008f);
    boostRiseCoeff = followerCoefficient (fs, 0.04f);
    levelEnvelope = 0.0f;
    boostDb = 0.0f;

    tiltCoeff = onePoleCoefficient (tiltRadiansPerSecond, fs);
    dcCoeff = onePoleCoefficient (dcBlockRadiansPerSecond, fs);
    std::fill (std::begin (tiltLowState), std::end (tiltLowState), 0.0f);
    std::fill (std::begin (dcState), std::end (dcState), 0.0f);

    for (auto* smoothed : {&punchSmoothed, &dustSmoothed, &squeezeSmoothed, &tiltSmoothed})
        smoothed->reset (sampleRate, controlRampSeconds);

    punchSmoothed.setCurrentAndTargetValue (punchParam->load() * percentToUnit);
    dustSmoothed.setCurrentAndTargetValue (dustParam->load() * percentToUnit);
    squeezeSmoothed.setCurrentAndTargetValue (squeezeParam->load() * percentToUnit);
    tiltSmoothed.setCurrentAndTargetValue (tiltParam->load() * percentToUnit);

    // The sixteenth note at the default tempo, without the block set-up's limits.
    sixteenthSmoothed.reset (sampleRate, sixteenthRampSeconds);
    sixteenthSmoothed.setCurrentAndTargetValue (sixteenthNoteSamples (defaultTempoBpm, sampleRate));

    controlBuffer.setSize (numControlChannels, std::max (1, maximumExpectedSamplesPerBlock));
}

void MorvelianAudioProcessor::releaseResources() {}

void MorvelianAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer,
                                            juce::MidiBuffer& /*midiMessages*/)
{
    const juce::ScopedNoDenormals noDenormals;

    const auto block = setUpBlock (buffer);
    if (block.isEmpty())
        return;

    for (int c = 0; c < block.numChannels; ++c)
        silenceNonFiniteSamples (buffer.getWritePointer (c), block.numSamples);

    runControlPass (buffer, block);
    runAudioPass (buffer, block);

    // Finite input of absurd size (beyond 1e37) can still overflow inside the chain; start it afresh then.
    if (!carriedStateIsFinite())
        clearCarriedSignalState();
}

MorvelianAudioProcessor::BlockExtent MorvelianAudioProcessor::setUpBlock (juce::AudioBuffer<float>& buffer)
{
    const int totalIns = getTotalNumInputChannels();
    const int totalOuts = getTotalNumOutputChannels();
    const int numSamples = buffer.getNumSamples();
    const int numChannels = juce::jlimit (0, 2, std::min (buffer.getNumChannels(), std::max (1, totalOuts)));

    // Outputs without an input carry no signal; channels the buffer does not have are left alone.
    for (int channel = totalIns; channel < std::min (totalOuts, buffer.getNumChannels()); ++channel)
        buffer.clear (channel, 0, numSamples);

    // Before the first preparation there are no delay lines yet: the audio passes through untouched.
    if (numSamples <= 0 || numChannels <= 0 || !isPrepared())
        return {};

    controlBuffer.setSize (numControlChannels, numSamples, false, false, true);

    const float sixteenth = limitedSixteenthNoteSamples (hostTempoBpm(), currentSampleRate);
    setTarget (sixteenthSmoothed, sixteenth);
    sixteenthSmoothed.skip (numSamples - 1);
    dustGenerator.setTailDelay (sixteenthSmoothed.getNextValue());

    setTarget (punchSmoothed, punchParam->load() * percentToUnit);
    setTarget (dustSmoothed, dustParam->load() * percentToUnit);
    setTarget (squeezeSmoothed, squeezeParam->load() * percentToUnit);
    setTarget (tiltSmoothed, tiltParam->load() * percentToUnit);

    return {numSamples, numChannels};
}

double MorvelianAudioProcessor::hostTempoBpm() const
{
    double bpm = defaultTempoBpm;

    if (auto* hostPlayHead = getPlayHead())
        if (const auto position = hostPlayHead->getPosition())
            if (const auto hostBpm = position->getBpm())
                bpm = *hostBpm;

    // A tempo that is not a number (or infinite) counts as no tempo at all.
    if (!std::isfinite (bpm))
        bpm = defaultTempoBpm;

    return juce::jlimit (minimumTempoBpm, maximumTempoBpm, bpm);
}

void MorvelianAudioProcessor::runControlPass (const juce::AudioBuffer<float>& buffer,
                                              BlockExtent block) noexcept
{
    float* const* control = controlBuffer.getArrayOfWritePointers();
    const float* const input0 = buffer.getReadPointer (0);
    const float* const input1 = block.numChannels > 1 ? buffer.getReadPointer (1) : nullptr;
    const float channelShare = 1.0f / (float)block.numChannels;

    for (int i = 0; i < block.numSamples; ++i)
    {
        control[punchAmount][i] = punchSmoothed.getNextValue();
        control[dustAmount][i] = dustSmoothed.getNextValue();

        const float squeeze = squeezeSmoothed.getNextValue();
        const float mix = juce::jlimit (0.0f, 1.0f, squeeze) * maximumSqueezeMix;
        control[squeezeMix][i] = mix;
        control[squeezeNorm][i] = 1.0f / (mix + 1.0f);

        // Positive Tilt lowers the band below 700 Hz and raises the band above it, 9 dB each at full scale.
        const float tilt = tiltSmoothed.getNextValue();
        const float lowGain = juce::Decibels::decibelsToGain (-tilt * tiltDbAtFullScale);
        control[tiltLowGain][i] = lowGain;
        control[tiltHighGain][i] = 1.0f / lowGain;

        float sum = 0.0f;
        sum = sum + input0[i];
        if (input1 != nullptr)
            sum = sum + input1[i];
        const float mono = sum * channelShare;
        const float magnitude = std::abs (mono);

        fastEnvelope = followLevel (fastEnvelope, magnitude, fastAttackCoeff, fastReleaseCoeff);
        slowEnvelope = followLevel (slowEnvelope, magnitude, slowAttackCoeff, slowReleaseCoeff);

        // The transient amount is how far the fast-over-slow level rises above its own slow baseline.
        float transient = 0.0f;
        if (fastEnvelope >= transientFloor)
        {
            const float fastDb = juce::Decibels::gainToDecibels (fastEnvelope, gainFloorDb);
            const float slowDb = juce::Decibels::gainToDecibels (slowEnvelope, gainFloorDb);
            const float difference = std::max (fastDb - slowDb, 0.0f);

            if (baselineDb > difference)
                baselineDb = difference;
            else
                baselineDb = baselineCoeff * baselineDb + (1.0f - baselineCoeff) * difference;

            transient = juce::jlimit (0.0f, 1.0f, (difference - baselineDb) / transientRangeDb);
        }
        control[transientAmount][i] = transient;

        control[dustTailLevel][i] = dustGenerator.processTail (mono);

        levelEnvelope = followLevel (levelEnvelope, magnitude, levelAttackCoeff, levelReleaseCoeff);

        // Quiet passages get up to 26 dB, faded in from -75 dBFS and held back while a transient plays.
        float boostTargetDb = 0.0f;
        if (squeeze > squeezeActiveFloor)
        {
            const float levelDb = juce::Decibels::gainToDecibels (levelEnvelope, gainFloorDb);
            if (levelDb < boostCeilingDb)
            {
                const float fadeIn =
                    juce::jlimit (0.0f, 1.0f, (levelDb - boostFadeStartDb) / boostFadeRangeDb);
                const float boostLimitDb =
                    std::min (maximumBoostDb * squeeze, boostPerDbBelowCeiling * (boostCeilingDb - levelDb));
                boostTargetDb = fadeIn * boostLimitDb * (1.0f - transient);
            }
        }

        const float boostCoeff = boostDb > boostTargetDb ? boostFallCoeff : boostRiseCoeff;
        boostDb = boostCoeff * boostDb + (1.0f - boostCoeff) * boostTargetDb;
        control[squeezeGain][i] = juce::Decibels::decibelsToGain (boostDb);
    }
}

void MorvelianAudioProcessor::runAudioPass (juce::AudioBuffer<float>& buffer, BlockExtent block) noexcept
{
    const int n = block.numSamples;
    const float* const* control = controlBuffer.getArrayOfReadPointers();

    // The Dust smoother ramps one way within a block, so its two ends tell whether any sample has Dust.
    const bool dustActive = std::max (control[dustAmount][n - 1], control[dustAmount][0]) > 0.0f;
    const int length = (int)dryDelay[0].size();

    float* const* channels = buffer.getArrayOfWritePointers();

    for (int i = 0; i < n; ++i)
    {
        const int writeSlot = dryDelayWriteIndex;
        const int readSlot = (writeSlot - OversampledClipper::latencySamples + length) % length;
        dryDelayWriteIndex = (writeSlot + 1) % length;

        const float punch = control[punchAmount][i];
        const float dust = control[dustAmount][i];

        for (int c = 0; c < block.numChannels; ++c)
        {
            const float in = channels[c][i];
            dryDelay[(size_t)c][(size_t)writeSlot] = in;
            const float dry = dryDelay[(size_t)c][(size_t)readSlot];

            const float threshold = 1.0f - punch * punchThresholdRange;
            const float driven = ((punch * control[transientAmount][i]) * punchDriveRange + 1.0f) * in;
            float y = oversampledClipper.processSample (c, driven, threshold, punchKnee);

            if (dustActive)
            {
                const float crackle = dustGenerator.nextCrackle (c, dust);
                y = y + (((crackle * crackleScale) * crackleGain) * dust) * control[dustTailLevel][i];
            }

            const float boost =
                std::max (std::min (squeezeCeiling / std::max (std::abs (y), squeezeMagnitudeFloor),
                                    control[squeezeGain][i]),
                          1.0f);
            const float z = ((y * boost) * control[squeezeMix][i] + y) * control[squeezeNorm][i];

            // Tilt and the 15 Hz high-pass act on what the processing added, never on the dry signal.
            const int ch = juce::jlimit (0, 1, c);
            const float difference = z - dry;
            tiltLowState[ch] = (difference - tiltLowState[ch]) * tiltCoeff + tiltLowState[ch];
            const float low = tiltLowState[ch];
            const float tilted =
                (difference - low) * control[tiltHighGain][i] + control[tiltLowGain][i] * low;

            dcState[ch] = (tilted - dcState[ch]) * dcCoeff + dcState[ch];
            const float out = (tilted - dcState[ch]) + dry;

            channels[c][i] = softClip (out, finalClipThreshold, finalClipKnee);
        }
    }
}

bool MorvelianAudioProcessor::carriedStateIsFinite() const noexcept
{
    const float states[] = {fastEnvelope,    slowEnvelope,    baselineDb, levelEnvelope, boostDb,
                            tiltLowState[0], tiltLowState[1], dcState[0], dcState[1]};

    return std::all_of (std::begin (states), std::end (states), [] (float v) { return std::isfinite (v); });
}

void MorvelianAudioProcessor::clearCarriedSignalState() noexcept
{
    fastEnvelope = 0.0f;
    slowEnvelope = 0.0f;
    baselineDb = 0.0f;
    levelEnvelope = 0.0f;
    boostDb = 0.0f;
    std::fill (std::begin (tiltLowState), std::end (tiltLowState), 0.0f);
    std::fill (std::begin (dcState), std::end (dcState), 0.0f);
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
