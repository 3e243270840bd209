#include "processor/PluginProcessor.h"

#include "editor/PluginEditor.h"
#include "processor/FloatBits.h"
#include "processor/FourLanes.h"
#include "processor/Parameters.h"
#include "processor/SoftClip.h"
#include "processor/StateScreening.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
const juce::Identifier stateType{"PARAMS"};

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

// followLevel for the blockwise pass: both possible results are computed before the comparison picks one. The
// products and sums are the same, but the comparison no longer holds them up, which shortens the chain from
// one sample to the next.
struct LevelFollower
{
    LevelFollower (float attack, float release) noexcept
        : attackCoeff (attack)
        , releaseCoeff (release)
        , attackShare (1.0f - attack)
        , releaseShare (1.0f - release)
    {
    }

    float next (float level, float input) const noexcept
    {
        const float rising = attackShare * input + attackCoeff * level;
        const float falling = releaseShare * input + releaseCoeff * level;
        return input > level ? rising : falling;
    }

    float attackCoeff, releaseCoeff, attackShare, releaseShare;
};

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

float toDecibels (float gain) noexcept
{
    return juce::Decibels::gainToDecibels (gain, gainFloorDb);
}

// The transient amount is how far the fast-over-slow level rises above its own baseline, which falls at once
// and rises slowly.
float transientAmountFrom (float fastDb, float slowDb, float& baselineDb, float baselineCoeff) noexcept
{
    const float difference = std::max (fastDb - slowDb, 0.0f);

    if (baselineDb > difference)
        baselineDb = difference;
    else
        baselineDb = baselineCoeff * baselineDb + (1.0f - baselineCoeff) * difference;

    return juce::jlimit (0.0f, 1.0f, (difference - baselineDb) / transientRangeDb);
}

// Quiet passages get up to 26 dB, faded in from -75 dBFS and held back while a transient plays.
float boostTargetDb (float levelDb, float squeeze, float transient) noexcept
{
    if (!(levelDb < boostCeilingDb))
        return 0.0f;

    const float fadeIn = juce::jlimit (0.0f, 1.0f, (levelDb - boostFadeStartDb) / boostFadeRangeDb);
    const float boostLimitDb =
        std::min (maximumBoostDb * squeeze, boostPerDbBelowCeiling * (boostCeilingDb - levelDb));
    return fadeIn * boostLimitDb * (1.0f - transient);
}

// The boost falls fast and rises slowly towards its target.
float followBoost (float boost, float target, float fallCoeff, float riseCoeff) noexcept
{
    const float k = boost > target ? fallCoeff : riseCoeff;
    return k * boost + (1.0f - k) * target;
}

// std::max and std::min, written out so that they also take vectors.
template <typename T>
inline T largerOf (T a, T b) noexcept
{
    return a < b ? b : a;
}

template <typename T>
inline T smallerOf (T a, T b) noexcept
{
    return b < a ? b : a;
}

// Squeeze: a boosted copy, limited to 0.5012 of full scale and never below unity gain, mixed in parallel and
// renormalised. For one sample or, in the blockwise pass, four.
template <typename T>
inline T squeezeSample (T y, T gain, T mix, T norm) noexcept
{
    const T floor = T{} + squeezeMagnitudeFloor;
    const T unity = T{} + 1.0f;
    const T boost = largerOf (smallerOf (squeezeCeiling / largerOf (magnitudeOf (y), floor), gain), unity);
    return ((y * boost) * mix + y) * norm;
}

// Tilt and the 15 Hz high-pass act on what the processing added, never on the dry signal; the dry signal is
// then added back and the sum goes through the final soft clip.
inline float tiltRestoreAndClip (float difference, float dry, float& tiltLow, float& dc, float tiltCoeff,
                                 float dcCoeff, float lowGain, float highGain) noexcept
{
    tiltLow = (difference - tiltLow) * tiltCoeff + tiltLow;
    const float low = tiltLow;
    const float tilted = (difference - low) * highGain + lowGain * low;

    dc = (tilted - dc) * dcCoeff + dc;
    const float out = (tilted - dc) + dry;

    return softClip (out, finalClipThreshold, finalClipKnee);
}

// The values getNextValue would return for the next numSamples samples, the same steps taken.
void fillFromSmoother (juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>& smoothed, float* values,
                       int numSamples) noexcept
{
    int i = 0;
    for (; i < numSamples && smoothed.isSmoothing(); ++i)
        values[i] = smoothed.getNextValue();

    // Once the ramp is over, getNextValue returns the target and changes nothing.
    std::fill (values + i, values + numSamples, smoothed.getTargetValue());
}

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

        // Below the floor (about -100 dBFS) there is no transient, and the baseline holds.
        float transient = 0.0f;
        if (fastEnvelope >= transientFloor)
            transient = transientAmountFrom (toDecibels (fastEnvelope), toDecibels (slowEnvelope), baselineDb,
                                             baselineCoeff);
        control[transientAmount][i] = transient;

        control[dustTailLevel][i] = dustGenerator.processTail (mono);

        levelEnvelope = followLevel (levelEnvelope, magnitude, levelAttackCoeff, levelReleaseCoeff);

        float boostTarget = 0.0f;
        if (squeeze > squeezeActiveFloor)
            boostTarget = boostTargetDb (toDecibels (levelEnvelope), squeeze, transient);

        boostDb = followBoost (boostDb, boostTarget, boostFallCoeff, boostRiseCoeff);
        control[squeezeGain][i] = juce::Decibels::decibelsToGain (boostDb);
    }
}

void MorvelianAudioProcessor::runAudioPass (juce::AudioBuffer<float>& buffer, BlockExtent block,
                                            Heard heard) noexcept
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

            const float z =
                squeezeSample (y, control[squeezeGain][i], control[squeezeMix][i], control[squeezeNorm][i]);

            const int ch = juce::jlimit (0, 1, c);
            const float out = tiltRestoreAndClip (z - dry, dry, tiltLowState[ch], dcState[ch], tiltCoeff,
                                                  dcCoeff, control[tiltLowGain][i], control[tiltHighGain][i]);
            channels[c][i] = heard == Heard::processed ? out : dry;
        }
    }
}

// runControlPass, one stage at a time over the block instead of one sample at a time through all stages.
// Every smoother and follower still takes its samples in order with the same arithmetic, and none depends on
// another's state, so the order in which they run does not matter. Values that depend on one control value
// alone (the Squeeze mix, the Tilt gains) are computed only when that value changes: equal bits in, equal
// bits out, and while a control rests that spares a power and a division per sample.
void MorvelianAudioProcessor::runControlPassBlockwise (const juce::AudioBuffer<float>& buffer,
                                                       BlockExtent block) noexcept
{
    const int n = block.numSamples;
    float* const* control = controlBuffer.getArrayOfWritePointers();
    const float* const input0 = buffer.getReadPointer (0);
    const float* const input1 = block.numChannels > 1 ? buffer.getReadPointer (1) : nullptr;
    const float channelShare = 1.0f / (float)block.numChannels;

    // Until they are replaced below, squeezeMix holds the smoothed Squeeze, tiltLowGain the smoothed Tilt and
    // dustTailLevel the mono detector signal.
    float* const squeeze = control[squeezeMix];
    float* const tilt = control[tiltLowGain];
    float* const mono = control[dustTailLevel];

    fillFromSmoother (punchSmoothed, control[punchAmount], n);
    fillFromSmoother (dustSmoothed, control[dustAmount], n);
    fillFromSmoother (squeezeSmoothed, squeeze, n);
    fillFromSmoother (tiltSmoothed, tilt, n);

    for (int i = 0; i < n; ++i)
    {
        float sum = 0.0f;
        sum = sum + input0[i];
        if (input1 != nullptr)
            sum = sum + input1[i];
        mono[i] = sum * channelShare;
    }

    for (int start = 0; start < n; start += controlChunkLength)
        runDetectorChunk (start, std::min (controlChunkLength, n - start));

    dustGenerator.processTailBlock (mono, n);

    float mix = 0.0f, norm = 0.0f, previousSqueeze = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const float s = squeeze[i];
        if (i == 0 || floatBits (s) != floatBits (previousSqueeze))
        {
            mix = juce::jlimit (0.0f, 1.0f, s) * maximumSqueezeMix;
            norm = 1.0f / (mix + 1.0f);
            previousSqueeze = s;
        }
        control[squeezeMix][i] = mix;
        control[squeezeNorm][i] = norm;
    }

    float lowGain = 0.0f, highGain = 0.0f, previousTilt = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const float t = tilt[i];
        if (i == 0 || floatBits (t) != floatBits (previousTilt))
        {
            lowGain = juce::Decibels::decibelsToGain (-t * tiltDbAtFullScale);
            highGain = 1.0f / lowGain;
            previousTilt = t;
        }
        control[tiltLowGain][i] = lowGain;
        control[tiltHighGain][i] = highGain;
    }
}

// The transient detector and the Squeeze follower and boost for a run of samples, reading the mono signal and
// the smoothed Squeeze from the control buffer. Sample by sample, each step waits for a logarithm and the
// next sample's steps wait for this one's followers; split into stages, the followers run ahead, the
// logarithms (and the powers that follow the boost) no longer wait for one another, and the short chains
// left (baseline, boost) run on their own.
void MorvelianAudioProcessor::runDetectorChunk (int start, int numSamples) noexcept
{
    const int n = numSamples;
    const float* const mono = controlBuffer.getReadPointer (dustTailLevel, start);
    const float* const squeeze = controlBuffer.getReadPointer (squeezeMix, start);
    float* const transient = controlBuffer.getWritePointer (transientAmount, start);
    float* const gain = controlBuffer.getWritePointer (squeezeGain, start);
    auto& scratch = detectorScratch;

    const LevelFollower fastFollower (fastAttackCoeff, fastReleaseCoeff);
    const LevelFollower slowFollower (slowAttackCoeff, slowReleaseCoeff);
    const LevelFollower levelFollower (levelAttackCoeff, levelReleaseCoeff);
    float fast = fastEnvelope, slow = slowEnvelope, level = levelEnvelope;
    for (int j = 0; j < n; ++j)
    {
        const float magnitude = std::abs (mono[j]);
        fast = scratch.fastEnvelope[j] = fastFollower.next (fast, magnitude);
        slow = scratch.slowEnvelope[j] = slowFollower.next (slow, magnitude);
        level = scratch.levelEnvelope[j] = levelFollower.next (level, magnitude);
    }
    fastEnvelope = fast;
    slowEnvelope = slow;
    levelEnvelope = level;

    // The logarithms, each only where runControlPass takes it.
    for (int j = 0; j < n; ++j)
        if (scratch.fastEnvelope[j] >= transientFloor)
        {
            scratch.fastDb[j] = toDecibels (scratch.fastEnvelope[j]);
            scratch.slowDb[j] = toDecibels (scratch.slowEnvelope[j]);
        }
    for (int j = 0; j < n; ++j)
        if (squeeze[j] > squeezeActiveFloor)
            scratch.levelDb[j] = toDecibels (scratch.levelEnvelope[j]);

    const float fallShare = 1.0f - boostFallCoeff, riseShare = 1.0f - boostRiseCoeff;
    float baseline = baselineDb, boost = boostDb;
    for (int j = 0; j < n; ++j)
    {
        float amount = 0.0f;
        if (scratch.fastEnvelope[j] >= transientFloor)
            amount = transientAmountFrom (scratch.fastDb[j], scratch.slowDb[j], baseline, baselineCoeff);
        transient[j] = amount;

        float boostTarget = 0.0f;
        if (squeeze[j] > squeezeActiveFloor)
            boostTarget = boostTargetDb (scratch.levelDb[j], squeeze[j], amount);

        // followBoost, with both of its possible results computed before the comparison picks one.
        const float falling = boostFallCoeff * boost + fallShare * boostTarget;
        const float rising = boostRiseCoeff * boost + riseShare * boostTarget;
        boost = boost > boostTarget ? falling : rising;
        scratch.boostDb[j] = boost;
    }
    baselineDb = baseline;
    boostDb = boost;

    // The boost only rests at exactly the same value once it has settled; then one power serves.
    float previousBoost = 0.0f, boostGain = 0.0f;
    for (int j = 0; j < n; ++j)
    {
        const float b = scratch.boostDb[j];
        if (j == 0 || floatBits (b) != floatBits (previousBoost))
        {
            boostGain = juce::Decibels::decibelsToGain (b);
            previousBoost = b;
        }
        gain[j] = boostGain;
    }
}

void MorvelianAudioProcessor::runAudioPassBlockwise (juce::AudioBuffer<float>& buffer, BlockExtent block,
                                                     Heard heard) noexcept
{
    const int n = block.numSamples;
    const float* const dust = controlBuffer.getReadPointer (dustAmount);
    const bool dustActive = std::max (dust[n - 1], dust[0]) > 0.0f;

    for (int start = 0; start < n; start += audioChunkLength)
        runAudioChunk (buffer.getArrayOfWritePointers(), block.numChannels, start,
                       std::min (audioChunkLength, n - start), dustActive, heard);
}

// runAudioPass for a run of samples, one step at a time for all of them instead of one sample at a time
// through all steps. Every stage with state (dry delay, clipper, crackle, Tilt, high-pass) still takes its
// samples in order, each channel through its own state; the clipper and the crackle source have block forms
// that give what their single calls give, and the crackle's draws keep their order (sample by sample, channel
// 0 first). All inputs are read before the first output is written over them.
void MorvelianAudioProcessor::runAudioChunk (float* const* channels, int numChannels, int start,
                                             int numSamples, bool dustActive, Heard heard) noexcept
{
    constexpr int latency = OversampledClipper::latencySamples;
    const int n = numSamples;
    const auto controlAt = [this, start] (int channel)
    { return controlBuffer.getReadPointer (channel, start); };
    const float* const punch = controlAt (punchAmount);
    const float* const transient = controlAt (transientAmount);
    auto& scratch = audioScratch;

    for (int j = 0; j < n; ++j)
        scratch.threshold[j] = 1.0f - punch[j] * punchThresholdRange;

    const int writeSlot = dryDelayWriteIndex;
    jassert ((int)dryDelay[0].size() == dryDelayLength);

    for (int c = 0; c < numChannels; ++c)
    {
        const float* const in = channels[c] + start;
        float* const dry = scratch.dry[c];
        float* const line = dryDelay[(size_t)c].data();

        // The dry path: sample j reads what sample j - 48 wrote, from the line or from this chunk.
        for (int j = 0; j < std::min (n, latency); ++j)
            dry[j] = line[(writeSlot + 1 + j) % dryDelayLength];
        for (int j = latency; j < n; ++j)
            dry[j] = in[j - latency];
        for (int j = std::max (0, n - dryDelayLength); j < n; ++j)
            line[(writeSlot + j) % dryDelayLength] = in[j];

        float* const y = scratch.processed[c];
        for (int j = 0; j < n; ++j)
            y[j] = ((punch[j] * transient[j]) * punchDriveRange + 1.0f) * in[j];
        oversampledClipper.processBlock (c, y, scratch.threshold, punchKnee, y, n);
    }
    dryDelayWriteIndex = (writeSlot + n) % dryDelayLength;

    if (dustActive)
    {
        const float* const dust = controlAt (dustAmount);
        const float* const tail = controlAt (dustTailLevel);
        float* const crackle[] = {scratch.crackle[0], scratch.crackle[1]};
        dustGenerator.nextCrackleBlock (crackle, numChannels, dust, n);

        for (int c = 0; c < numChannels; ++c)
            for (int j = 0; j < n; ++j)
                scratch.processed[c][j] =
                    scratch.processed[c][j] +
                    (((crackle[c][j] * crackleScale) * crackleGain) * dust[j]) * tail[j];
    }

    const float* const gain = controlAt (squeezeGain);
    const float* const mix = controlAt (squeezeMix);
    const float* const norm = controlAt (squeezeNorm);
    for (int c = 0; c < numChannels; ++c)
    {
        float* const y = scratch.processed[c];
        const float* const dry = scratch.dry[c];
        int j = 0;
        for (; j + 4 <= n; j += 4)
        {
            storeFour (y + j, squeezeSample (loadFour (y + j), loadFour (gain + j), loadFour (mix + j),
                                             loadFour (norm + j)) -
                                  loadFour (dry + j));
        }
        for (; j < n; ++j)
            y[j] = squeezeSample (y[j], gain[j], mix[j], norm[j]) - dry[j];
    }

    // Each channel's Tilt and high-pass states form a chain from sample to sample; the channels' chains are
    // independent, so both advance in one loop, their states held in locals that the writes cannot touch.
    const float* const lowGain = controlAt (tiltLowGain);
    const float* const highGain = controlAt (tiltHighGain);
    const auto restore = [&] (auto channelCount)
    {
        const float tiltK = tiltCoeff, dcK = dcCoeff;
        float low[2] = {tiltLowState[0], tiltLowState[1]};
        float dc[2] = {dcState[0], dcState[1]};

        for (int j = 0; j < n; ++j)
            for (int c = 0; c < channelCount(); ++c)
                channels[c][start + j] =
                    tiltRestoreAndClip (scratch.processed[c][j], scratch.dry[c][j], low[c], dc[c], tiltK, dcK,
                                        lowGain[j], highGain[j]);

        for (int c = 0; c < channelCount(); ++c)
        {
            tiltLowState[c] = low[c];
            dcState[c] = dc[c];
        }
    };
    if (numChannels == 2)
        restore (std::integral_constant<int, 2>{});
    else
        restore (std::integral_constant<int, 1>{});

    if (heard == Heard::dry)
        for (int c = 0; c < numChannels; ++c)
            std::copy (scratch.dry[c], scratch.dry[c] + n, channels[c] + start);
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
