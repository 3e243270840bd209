#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

// Random crackle whose loudness follows the decay after each peak of the input, delayed by the tail delay.
// The tail follower runs once per sample on the mono detector signal; the crackle source once per sample and
// channel. One fixed-seed random generator feeds both channels, in call order, and is never reseeded.
class DustGenerator
{
public:
    static constexpr std::int64_t randomSeed = 0x4D4F5256; // "MORV"

    // Derives every coefficient and length from the rate and clears all state except the random sequence.
    void prepare (double sampleRate);

    // Silences the followers, the filters, the impulses and the delay line, as a fresh prepare leaves them;
    // the coefficients, the tail delay and the random sequence stay.
    void clearSignalState() noexcept;

    // Read distance of the tail delay in samples, kept fractional, limited to 0..max(N - 2, 1), N being the
    // delay line's length; negative values and NaN give 0.
    void setTailDelay (float samples) noexcept;

    // Advances the tail follower by one sample of the detector signal and returns the smoothed delayed tail.
    // Before the first prepare there is no delay line: it returns the silent tail and changes nothing.
    float processTail (float input) noexcept;

    // The next crackle sample of one channel (clamped into 0..1); dustAmount in 0..1 sets the impulse rate.
    float nextCrackle (int channel, float dustAmount) noexcept;

    // The same as processTail on input[0], input[1], ... in turn, writing each result to result[i]. The two
    // may be the same array: each input is read before its result is written.
    void processTailBlock (const float* input, float* result, int numSamples) noexcept;

    // The same as calling nextCrackle (c, dustAmount[i]) for each sample i and, within it, for each channel c
    // from 0 to channelCount - 1 (one or two), writing the result to crackle[c][i]: the same draws in the
    // same order, the same values and the same state afterwards.
    void nextCrackleBlock (float* const* crackle, int channelCount, const float* dustAmount,
                           int numSamples) noexcept;

private:
    static constexpr int numChannels = 2;
    static constexpr int numLowpassStages = 6;
    static constexpr int numHighpassStages = 3;

    int tailDelayLength() const noexcept { return (int)tailDelayBuffer.size(); }
    float nextDraw() noexcept { return random.nextFloat(); }

    float nextImpulseAndNoise (int ch, float dustAmount) noexcept;
    float filterCrackle (int ch, float v) noexcept;
    void filterCrackleBlock (float* const* signal, int channelCount, int numSamples) noexcept;
    float& filterState (int ch, int stage) noexcept;

    juce::Random random{randomSeed};
    float lowpassCoeff = 0.0f;
    float highpassCoeff = 0.0f;
    float shortDecayCoeff = 0.0f;
    float longDecayCoeff = 0.0f;
    float sampleRate = 44100.0f;
    float fastPeakDecay = 0.0f;
    float slowPeakDecay = 0.0f;
    float gateRampStep = 1.0f;
    std::int32_t gateHoldSamples = 0;
    std::int32_t peakHoldSamples = 0;
    float lowpassState[numChannels][numLowpassStages]{};
    float highpassState[numChannels][numHighpassStages]{};
    float crackleLevel[numChannels]{};
    float crackleDecay[numChannels]{};
    float fastPeak = 0.0f;
    float slowPeak = 0.0f;
    std::int32_t fastPeakHoldCounter = 0;
    std::int32_t slowPeakHoldCounter = 0;
    float gateLevel = 0.0f;
    std::int32_t gateHoldCounter = 0;
    float tailAttackCoeff = 0.0f;
    float tailReleaseCoeff = 0.0f;
    float tailLevel = 0.0f;
    std::vector<float> tailDelayBuffer;
    std::int32_t tailWriteIndex = 0;
    float tailDelaySamples = 0.0f;

    friend struct DustGeneratorInspector; // white-box access for the tests
};
