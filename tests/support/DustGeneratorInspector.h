/*
 * Gives the tests access to the Dust generator's private filter coefficients, envelope, gate and
 * peak state, and tail delay line, by holding a reference to one generator. Most members return
 * copies; tailAttackCoeff and tailReleaseCoeff return references that let a test overwrite those
 * coefficients, and random returns the generator's own source. lastWrittenTail reads the buffer
 * and write index together.
 */
#pragma once

#include "processor/DustGenerator.h"

// White-box access to the Dust generator's private members, for the tests only.
struct DustGeneratorInspector
{
    // A reference: the inspector must not outlive the generator, and every read sees its current
    // state.
    DustGenerator& generator;

    // By reference, so a test can reseed or draw from the generator's own source.
    juce::Random& random() const { return generator.random; }
    float lowpassCoeff() const { return generator.lowpassCoeff; }
    float highpassCoeff() const { return generator.highpassCoeff; }
    float shortDecayCoeff() const { return generator.shortDecayCoeff; }
    float longDecayCoeff() const { return generator.longDecayCoeff; }
    float sampleRate() const { return generator.sampleRate; }
    float fastPeakDecay() const { return generator.fastPeakDecay; }
    float slowPeakDecay() const { return generator.slowPeakDecay; }
    float gateRampStep() const { return generator.gateRampStep; }
    std::int32_t gateHoldSamples() const { return generator.gateHoldSamples; }
    std::int32_t peakHoldSamples() const { return generator.peakHoldSamples; }
    // Both indices go straight into the arrays unchecked and must lie within the generator's
    // channel and stage counts.
    float lowpassState (int channel, int stage) const { return generator.lowpassState[channel][stage]; }
    float highpassState (int channel, int stage) const { return generator.highpassState[channel][stage]; }
    float crackleLevel (int channel) const { return generator.crackleLevel[channel]; }
    float crackleDecay (int channel) const { return generator.crackleDecay[channel]; }
    float fastPeak() const { return generator.fastPeak; }
    float slowPeak() const { return generator.slowPeak; }
    std::int32_t fastPeakHoldCounter() const { return generator.fastPeakHoldCounter; }
    std::int32_t slowPeakHoldCounter() const { return generator.slowPeakHoldCounter; }
    float gateLevel() const { return generator.gateLevel; }
    std::int32_t gateHoldCounter() const { return generator.gateHoldCounter; }
    // Mutable, unlike the getters above, so a test can set the coefficient directly.
    float& tailAttackCoeff() const { return generator.tailAttackCoeff; }
    float& tailReleaseCoeff() const { return generator.tailReleaseCoeff; }
    float tailLevel() const { return generator.tailLevel; }
    const std::vector<float>& tailDelayBuffer() const { return generator.tailDelayBuffer; }
    std::int32_t tailWriteIndex() const { return generator.tailWriteIndex; }
    float tailDelaySamples() const { return generator.tailDelaySamples; }

    // The value that the last processTail call wrote into the delay line.
    float lastWrittenTail() const
    {
        const auto& line = generator.tailDelayBuffer;
        // The write index names the slot the next write goes to, so the newest value sits one
        // behind, wrapping to the last slot at index 0: with eight slots, index 0 gives slot 7 and
        // index 3 gives slot 2. The line must not be empty.
        const auto newest =
            generator.tailWriteIndex == 0 ? line.size() - 1 : (size_t)generator.tailWriteIndex - 1;
        return line[newest];
    }
};
