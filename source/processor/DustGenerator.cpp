#include "processor/DustGenerator.h"

#include "processor/FourLanes.h"
#include "processor/OnePole.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float lowpassRadiansPerSecond = 28274.334f; // 2 pi x 4500 Hz
constexpr float highpassRadiansPerSecond = 8796.46f;  // 2 pi x 1400 Hz
constexpr float gateThreshold = 0.0001f;              // -80 dBFS

// Time constants and lengths, in seconds.
constexpr float shortCrackleDecaySeconds = 0.0008f;
constexpr float longCrackleDecaySeconds = 0.012f;
constexpr float peakHoldSeconds = 0.025f;
constexpr float fastPeakDecaySeconds = 0.03f;
constexpr float slowPeakDecaySeconds = 0.12f;
constexpr float gateHoldSeconds = 0.005f;
constexpr float gateRampSeconds = 0.0015f;
constexpr float tailAttackSeconds = 0.025f;
constexpr float tailReleaseSeconds = 0.14f;

// The held peak rises at once, holds for holdSamples, then decays by decay per sample.
inline void followHeldPeak (float magnitude, float& peak, std::int32_t& holdCounter, std::int32_t holdSamples,
                            float decay) noexcept
{
    if (magnitude > peak)
    {
        peak = magnitude;
        holdCounter = holdSamples;
    }
    else if (holdCounter > 0)
    {
        --holdCounter;
    }
    else
    {
        peak = peak * decay;
    }
}

// The presence gate: its target is 1 while the hold, restarted by every sample above -80 dBFS, runs; its
// level moves towards the target by at most rampStep per sample.
inline void followGate (float magnitude, std::int32_t& holdCounter, float& level, std::int32_t holdSamples,
                        float rampStep) noexcept
{
    if (magnitude > gateThreshold)
        holdCounter = holdSamples;
    else if (holdCounter > 0)
        --holdCounter;

    const float target = holdCounter > 0 ? 1.0f : 0.0f;
    const float change = std::clamp (target - level, -rampStep, rampStep);
    level = std::clamp (level + change, 0.0f, 1.0f);
}
} // namespace

void DustGenerator::prepare (double newSampleRate)
{
    const auto fs = (float)newSampleRate;

    lowpassCoeff = onePoleCoefficient (lowpassRadiansPerSecond, fs);
    highpassCoeff = onePoleCoefficient (highpassRadiansPerSecond, fs);
    shortDecayCoeff = followerCoefficient (fs, shortCrackleDecaySeconds);
    longDecayCoeff = followerCoefficient (fs, longCrackleDecaySeconds);
    sampleRate = fs;
    peakHoldSamples = (std::int32_t)std::round (fs * peakHoldSeconds);
    fastPeakDecay = followerCoefficient (fs, fastPeakDecaySeconds);
    slowPeakDecay = followerCoefficient (fs, slowPeakDecaySeconds);
    gateHoldSamples = (std::int32_t)std::round (fs * gateHoldSeconds);
    gateRampStep = 1.0f / std::max (fs * gateRampSeconds, 1.0f);
    tailAttackCoeff = followerCoefficient (fs, tailAttackSeconds);
    tailReleaseCoeff = followerCoefficient (fs, tailReleaseSeconds);

    // Resizing keeps the storage when it is large enough; clearSignalState zeroes every slot.
    tailDelayBuffer.resize ((size_t)std::ceil (fs) + 2);
    setTailDelay (0.0f);
    clearSignalState();
}

void DustGenerator::clearSignalState() noexcept
{
    std::fill (tailDelayBuffer.begin(), tailDelayBuffer.end(), 0.0f);

    for (auto& channel : lowpassState)
        std::fill (std::begin (channel), std::end (channel), 0.0f);
    for (auto& channel : highpassState)
        std::fill (std::begin (channel), std::end (channel), 0.0f);
    std::fill (std::begin (crackleLevel), std::end (crackleLevel), 0.0f);
    fastPeak = 0.0f;
    slowPeak = 0.0f;
    fastPeakHoldCounter = 0;
    slowPeakHoldCounter = 0;
    gateLevel = 0.0f;
    gateHoldCounter = 0;
    tailLevel = 0.0f;
    tailWriteIndex = 0;
    std::fill (std::begin (crackleDecay), std::end (crackleDecay), shortDecayCoeff);
}

void DustGenerator::setTailDelay (float samples) noexcept
{
    const auto bound = (float)std::max (tailDelayLength() - 2, 1);

    // Written so that a NaN also lands on 0: a NaN distance would turn the read position into an index
    // outside the delay line.
    if (!(samples >= 0.0f))
        tailDelaySamples = 0.0f;
    else
        tailDelaySamples = bound < samples ? bound : samples;
}

float DustGenerator::processTail (float input) noexcept
{
    // Unprepared: there is no delay line to write or read, so the tail stays silent.
    if (tailDelayBuffer.empty())
        return tailLevel;

    const float magnitude = std::fabs (input);
    followHeldPeak (magnitude, fastPeak, fastPeakHoldCounter, peakHoldSamples, fastPeakDecay);
    followHeldPeak (magnitude, slowPeak, slowPeakHoldCounter, peakHoldSamples, slowPeakDecay);
    followGate (magnitude, gateHoldCounter, gateLevel, gateHoldSamples, gateRampStep);

    const int length = tailDelayLength();
    tailDelayBuffer[(size_t)tailWriteIndex] = std::max (slowPeak - fastPeak, 0.0f) * gateLevel;

    // Read after the write, so a delay of 0 returns the value just written.
    const float readPosition = ((float)tailWriteIndex - tailDelaySamples) + (float)length;
    const int i0 = (int)readPosition % length;
    const int i1 = (i0 + 1) % length;
    const float frac = readPosition - std::floor (readPosition);
    const float delayed = (1.0f - frac) * tailDelayBuffer[(size_t)i0] + frac * tailDelayBuffer[(size_t)i1];

    if (++tailWriteIndex == length)
        tailWriteIndex = 0;

    tailLevel = followLevel (tailLevel, delayed, tailAttackCoeff, tailReleaseCoeff);
    return tailLevel;
}

// processTail for each sample in turn, with the follower's state and coefficients held in locals (the samples
// cannot overwrite them, so they stay in registers). Only the remainders differ: the read position lies below
// twice the line's length (the tail delay is limited to the line), so a subtraction does their work, which
// saves two integer divisions per sample.
void DustGenerator::processTailBlock (const float* input, float* result, int numSamples) noexcept
{
    if (tailDelayBuffer.empty())
    {
        std::fill (result, result + numSamples, tailLevel);
        return;
    }

    const int length = tailDelayLength();
    float* const line = tailDelayBuffer.data();
    const float delaySamples = tailDelaySamples;
    const float fastDecay = fastPeakDecay, slowDecay = slowPeakDecay, rampStep = gateRampStep;
    const LevelFollower tailFollower (tailAttackCoeff, tailReleaseCoeff);
    const std::int32_t peakHold = peakHoldSamples, gateHoldLength = gateHoldSamples;
    float fast = fastPeak, slow = slowPeak, gate = gateLevel, tail = tailLevel;
    std::int32_t fastHold = fastPeakHoldCounter, slowHold = slowPeakHoldCounter, gateHold = gateHoldCounter;
    int writeIndex = tailWriteIndex;

    for (int i = 0; i < numSamples; ++i)
    {
        const float magnitude = std::fabs (input[i]);
        followHeldPeak (magnitude, fast, fastHold, peakHold, fastDecay);
        followHeldPeak (magnitude, slow, slowHold, peakHold, slowDecay);
        followGate (magnitude, gateHold, gate, gateHoldLength, rampStep);

        line[writeIndex] = std::max (slow - fast, 0.0f) * gate;

        const float readPosition = ((float)writeIndex - delaySamples) + (float)length;
        const int whole = (int)readPosition;
        const int once = whole < length ? whole : whole - length;
        const int i0 = once < length ? once : whole % length;
        const int i1 = i0 + 1 < length ? i0 + 1 : 0;
        const float frac = readPosition - std::floor (readPosition);
        const float delayed = (1.0f - frac) * line[i0] + frac * line[i1];

        if (++writeIndex == length)
            writeIndex = 0;

        result[i] = tail = tailFollower.next (tail, delayed);
    }

    fastPeak = fast;
    slowPeak = slow;
    gateLevel = gate;
    tailLevel = tail;
    fastPeakHoldCounter = fastHold;
    slowPeakHoldCounter = slowHold;
    gateHoldCounter = gateHold;
    tailWriteIndex = writeIndex;
}

float DustGenerator::nextCrackle (int channel, float dustAmount) noexcept
{
    const int ch = std::clamp (channel, 0, numChannels - 1);
    return filterCrackle (ch, nextImpulseAndNoise (ch, dustAmount));
}

// The decaying impulse plus a little noise: everything that draws.
float DustGenerator::nextImpulseAndNoise (int ch, float dustAmount) noexcept
{
    // 2 to 40 impulses per second.
    const float impulseChance = (dustAmount * 38.0f + 2.0f) / sampleRate;

    if (impulseChance > nextDraw())
    {
        // One of 33 levels in sixteenths, zero included; the squared draw favours short decays.
        crackleLevel[ch] = std::round ((nextDraw() * 2.0f - 1.0f) * 16.0f) * 0.0625f;
        const float decayDraw = nextDraw();
        crackleDecay[ch] = (longDecayCoeff - shortDecayCoeff) * (decayDraw * decayDraw) + shortDecayCoeff;
    }

    crackleLevel[ch] = crackleLevel[ch] * crackleDecay[ch];

    return crackleLevel[ch] * 1.4f + (nextDraw() * 2.0f - 1.0f) * 0.12f;
}

// Six one-pole low-passes, then three one-pole high-passes.
float DustGenerator::filterCrackle (int ch, float v) noexcept
{
    for (auto& state : lowpassState[ch])
    {
        state = (v - state) * lowpassCoeff + state;
        v = state;
    }

    for (auto& state : highpassState[ch])
    {
        state = (v - state) * highpassCoeff + state;
        v = v - state;
    }

    return v;
}

// Draws first, filters after: what nextCrackle draws never depends on its filters, so all the block's draws
// can come first, in the order of the single calls, and the filters then run over the block.
void DustGenerator::nextCrackleBlock (float* const* crackle, int channelCount, const float* dustAmount,
                                      int numSamples) noexcept
{
    jassert (channelCount == 1 || channelCount == 2);
    channelCount = std::clamp (channelCount, 1, 2);

    for (int i = 0; i < numSamples; ++i)
        for (int c = 0; c < channelCount; ++c)
            crackle[c][i] = nextImpulseAndNoise (c, dustAmount[i]);

    filterCrackleBlock (crackle, channelCount, numSamples);
}

float& DustGenerator::filterState (int ch, int stage) noexcept
{
    return stage < numLowpassStages ? lowpassState[ch][stage] : highpassState[ch][stage - numLowpassStages];
}

// filterCrackle over a block, in place, for one or two channels. One sample passes the nine stages one after
// the other, but each stage depends only on its own previous state: so the stages run as a pipeline in which,
// at step t, stage k filters sample t - k with the output that stage k - 1 gave in step t - 1. The nine
// stages of a step are independent and run side by side; each stage still sees its samples in order, with the
// same arithmetic. Lane c of the vectors carries channel c.
void DustGenerator::filterCrackleBlock (float* const* signal, int channelCount, int numSamples) noexcept
{
    using Lanes = FourLanes;
    constexpr int numStages = numLowpassStages + numHighpassStages;
    constexpr int lastStage = numStages - 1;

    Lanes state[numStages]{};
    Lanes output[numStages]{};
    for (int k = 0; k < numStages; ++k)
        for (int c = 0; c < channelCount; ++c)
            state[k][c] = filterState (c, k);

    const Lanes lowCoeff{lowpassCoeff, lowpassCoeff, lowpassCoeff, lowpassCoeff};
    const Lanes highCoeff{highpassCoeff, highpassCoeff, highpassCoeff, highpassCoeff};
    float* const first = signal[0];
    float* const second = channelCount > 1 ? signal[1] : nullptr;

    // Stages from..to of step t, the last one first, so that each reads its predecessor's previous output.
    const auto step = [&] (int t, int from, int to)
    {
        for (int k = to; k >= from; --k)
        {
            const Lanes in = k > 0 ? output[k - 1] : Lanes{first[t], second != nullptr ? second[t] : 0.0f};
            if (k < numLowpassStages)
            {
                state[k] = (in - state[k]) * lowCoeff + state[k];
                output[k] = state[k];
            }
            else
            {
                state[k] = (in - state[k]) * highCoeff + state[k];
                output[k] = in - state[k];
            }
        }

        if (to == lastStage)
        {
            first[t - lastStage] = output[lastStage][0];
            if (second != nullptr)
                second[t - lastStage] = output[lastStage][1];
        }
    };

    const int filled = std::min (numSamples, lastStage);
    for (int t = 0; t < filled; ++t)
        step (t, 0, t);
    for (int t = filled; t < numSamples; ++t)
        step (t, 0, lastStage);
    for (int t = numSamples; t < numSamples + lastStage; ++t)
        step (t, t - numSamples + 1, std::min (t, lastStage));

    for (int k = 0; k < numStages; ++k)
        for (int c = 0; c < channelCount; ++c)
            filterState (c, k) = state[k][c];
}
