#include "processor/DustGenerator.h"

#include <algorithm>
#include <cmath>

namespace
{
// exp(-1 / (fs * T)): the one-pole smoothing factor for a time constant of T seconds.
inline float decayPerSample (float sampleRate, float seconds) noexcept
{
    return std::exp (-1.0f / (sampleRate * seconds));
}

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

constexpr float lowpassOmega = 28274.334f; // 2 pi x 4500 Hz
constexpr float highpassOmega = 8796.46f;  // 2 pi x 1400 Hz
constexpr float gateThreshold = 0.0001f;   // -80 dBFS
} // namespace

void DustGenerator::prepare (double newSampleRate)
{
    const auto fs = (float)newSampleRate;

    lowpassCoeff = 1.0f - std::exp (-lowpassOmega / fs);
    highpassCoeff = 1.0f - std::exp (-highpassOmega / fs);
    shortDecayCoeff = decayPerSample (fs, 0.0008f);
    longDecayCoeff = decayPerSample (fs, 0.012f);
    sampleRate = fs;
    peakHoldSamples = (std::int32_t)std::round (fs * 0.025f);
    fastPeakDecay = decayPerSample (fs, 0.03f);
    slowPeakDecay = decayPerSample (fs, 0.12f);
    gateHoldSamples = (std::int32_t)std::round (fs * 0.005f);
    gateRampStep = 1.0f / std::max (fs * 0.0015f, 1.0f);
    tailAttackCoeff = decayPerSample (fs, 0.025f);
    tailReleaseCoeff = decayPerSample (fs, 0.14f);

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

    if (magnitude > gateThreshold)
        gateHoldCounter = gateHoldSamples;
    else if (gateHoldCounter > 0)
        --gateHoldCounter;

    const float gateTarget = gateHoldCounter > 0 ? 1.0f : 0.0f;
    const float gateChange = std::clamp (gateTarget - gateLevel, -gateRampStep, gateRampStep);
    gateLevel = std::clamp (gateLevel + gateChange, 0.0f, 1.0f);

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

    const float coeff = delayed > tailLevel ? tailAttackCoeff : tailReleaseCoeff;
    tailLevel = (1.0f - coeff) * delayed + coeff * tailLevel;
    return tailLevel;
}

float DustGenerator::nextCrackle (int channel, float dustAmount) noexcept
{
    const int ch = std::clamp (channel, 0, numChannels - 1);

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

    float v = crackleLevel[ch] * 1.4f + (nextDraw() * 2.0f - 1.0f) * 0.12f;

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
