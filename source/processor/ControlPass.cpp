// The control pass: nine control values per sample, from the smoothed parameters and one mono average of the
// input (transient detector, Squeeze level follower and boost, Tilt gains, Dust tail follower). Two forms
// with the same results to the bit: the plain one, sample by sample as the algorithm reads, and the blockwise
// one that processBlock uses.

#include "processor/ChainArithmetic.h"
#include "processor/FloatBits.h"
#include "processor/OnePole.h"
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>

using namespace chain;

namespace
{
// The input's channels averaged: their sum, from 0 and channel 0 first, times 1 / C.
float monoSample (const float* input0, const float* input1, int i, float channelShare) noexcept
{
    float sum = 0.0f;
    sum = sum + input0[i];
    if (input1 != nullptr)
        sum = sum + input1[i];
    return sum * channelShare;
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

// values[i] = compute (inputs[i]), computed only where the input's bits change: equal bits in, equal bits
// out, and while a control rests that spares the work for every sample but the first.
template <typename Compute>
void computeWhereChanged (const float* inputs, float* values, int numSamples, Compute&& compute) noexcept
{
    float value = 0.0f, previous = 0.0f;
    for (int i = 0; i < numSamples; ++i)
    {
        if (i == 0 || floatBits (inputs[i]) != floatBits (previous))
        {
            value = compute (inputs[i]);
            previous = inputs[i];
        }
        values[i] = value;
    }
}
} // namespace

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
        const float mix = squeezeMixFor (squeeze);
        control[squeezeMix][i] = mix;
        control[squeezeNorm][i] = 1.0f / (mix + 1.0f);

        const float lowGain = tiltLowGainFor (tiltSmoothed.getNextValue());
        control[tiltLowGain][i] = lowGain;
        control[tiltHighGain][i] = 1.0f / lowGain;

        const float mono = monoSample (input0, input1, i, channelShare);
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

// runControlPass, one stage at a time over a chunk of the block instead of one sample at a time through all
// stages. Every smoother and follower still takes its samples in order with the same arithmetic, and none
// depends on another's state, so the order in which they run does not matter. Values that depend on one
// control value alone (the Squeeze mix, the Tilt gains, the Squeeze gain) are computed only when that value
// changes.
void MorvelianAudioProcessor::runControlPassBlockwise (const juce::AudioBuffer<float>& buffer,
                                                       BlockExtent block) noexcept
{
    for (int start = 0; start < block.numSamples; start += controlChunkLength)
        runControlChunk (buffer, block.numChannels, start,
                         std::min (controlChunkLength, block.numSamples - start));
}

void MorvelianAudioProcessor::runControlChunk (const juce::AudioBuffer<float>& buffer, int numChannels,
                                               int start, int numSamples) noexcept
{
    const int n = numSamples;
    auto& scratch = controlScratch;
    const auto controlAt = [this, start] (int channel)
    { return controlBuffer.getWritePointer (channel, start); };

    fillFromSmoother (punchSmoothed, controlAt (punchAmount), n);
    fillFromSmoother (dustSmoothed, controlAt (dustAmount), n);
    fillFromSmoother (squeezeSmoothed, scratch.squeeze, n);
    fillFromSmoother (tiltSmoothed, scratch.tilt, n);

    const float* const input0 = buffer.getReadPointer (0, start);
    const float* const input1 = numChannels > 1 ? buffer.getReadPointer (1, start) : nullptr;
    const float channelShare = 1.0f / (float)numChannels;
    for (int i = 0; i < n; ++i)
        scratch.mono[i] = monoSample (input0, input1, i, channelShare);

    runDetectors (n, controlAt (transientAmount), controlAt (squeezeGain));
    dustGenerator.processTailBlock (scratch.mono, controlAt (dustTailLevel), n);

    float* const mix = controlAt (squeezeMix);
    float* const norm = controlAt (squeezeNorm);
    computeWhereChanged (scratch.squeeze, mix, n, squeezeMixFor);
    computeWhereChanged (mix, norm, n, [] (float m) { return 1.0f / (m + 1.0f); });

    float* const lowGain = controlAt (tiltLowGain);
    float* const highGain = controlAt (tiltHighGain);
    computeWhereChanged (scratch.tilt, lowGain, n, tiltLowGainFor);
    computeWhereChanged (lowGain, highGain, n, [] (float g) { return 1.0f / g; });
}

// The transient detector and the Squeeze follower and boost for a chunk, from the mono signal and the
// smoothed Squeeze in the scratch. Sample by sample, each step waits for a logarithm and the next sample's
// steps wait for this one's followers; split into stages, the followers run ahead, the logarithms (and the
// powers that follow the boost) no longer wait for one another, and the short chains left (baseline, boost)
// run on their own.
void MorvelianAudioProcessor::runDetectors (int numSamples, float* transient, float* gain) noexcept
{
    const int n = numSamples;
    auto& scratch = controlScratch;

    const LevelFollower fastFollower (fastAttackCoeff, fastReleaseCoeff);
    const LevelFollower slowFollower (slowAttackCoeff, slowReleaseCoeff);
    const LevelFollower levelFollower (levelAttackCoeff, levelReleaseCoeff);
    float fast = fastEnvelope, slow = slowEnvelope, level = levelEnvelope;
    for (int j = 0; j < n; ++j)
    {
        const float magnitude = std::abs (scratch.mono[j]);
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
        if (scratch.squeeze[j] > squeezeActiveFloor)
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
        if (scratch.squeeze[j] > squeezeActiveFloor)
            boostTarget = boostTargetDb (scratch.levelDb[j], scratch.squeeze[j], amount);

        // followBoost, with both of its possible results computed before the comparison picks one.
        const float falling = boostFallCoeff * boost + fallShare * boostTarget;
        const float rising = boostRiseCoeff * boost + riseShare * boostTarget;
        boost = boost > boostTarget ? falling : rising;
        scratch.boostDb[j] = boost;
    }
    baselineDb = baseline;
    boostDb = boost;

    // The boost only rests at exactly the same value once it has settled; then one power serves.
    computeWhereChanged (scratch.boostDb, gain, n,
                         [] (float b) { return juce::Decibels::decibelsToGain (b); });
}
