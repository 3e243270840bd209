/*
 * Exposes a MorvelianAudioProcessor's private parameters, smoothers, envelope followers, filter
 * states, dry delay and per-block control buffer to tests. Each accessor reads the live member
 * through the held reference. Scalars come back as copies taken at the call, while smoothers and
 * buffers come back as const references that keep showing later contents. carriedStates copies the
 * followers' and filters' states into a fresh vector. useBlockwisePasses is the one method that
 * writes to the processor.
 */
#pragma once

#include "processor/PluginProcessor.h"

#include <vector>

// White-box access to the processor's private members, for the tests only.
struct ProcessorInspector
{
    // Held by reference, so the inspector must not outlive the processor.
    MorvelianAudioProcessor& processor;

    using LinearSmoothedValue = MorvelianAudioProcessor::LinearSmoothedValue;

    // Pointers to the parameters' atomic values; a test can load the raw value or store one
    // through them.
    std::atomic<float>* punchParam() const { return processor.punchParam; }
    std::atomic<float>* dustParam() const { return processor.dustParam; }
    std::atomic<float>* squeezeParam() const { return processor.squeezeParam; }
    std::atomic<float>* tiltParam() const { return processor.tiltParam; }

    // Const references, so a test sees the smoother's state as it stands when read, not a copy
    // taken when the accessor ran.
    const LinearSmoothedValue& punchSmoothed() const { return processor.punchSmoothed; }
    const LinearSmoothedValue& dustSmoothed() const { return processor.dustSmoothed; }
    const LinearSmoothedValue& squeezeSmoothed() const { return processor.squeezeSmoothed; }
    const LinearSmoothedValue& tiltSmoothed() const { return processor.tiltSmoothed; }
    const LinearSmoothedValue& sixteenthSmoothed() const { return processor.sixteenthSmoothed; }
    double currentSampleRate() const { return processor.currentSampleRate; }

    // Copies of the value at the time of the call; a test reads them again after each block to see
    // what changed.
    float fastAttackCoeff() const { return processor.fastAttackCoeff; }
    float fastReleaseCoeff() const { return processor.fastReleaseCoeff; }
    float slowAttackCoeff() const { return processor.slowAttackCoeff; }
    float slowReleaseCoeff() const { return processor.slowReleaseCoeff; }
    float baselineCoeff() const { return processor.baselineCoeff; }
    float fastEnvelope() const { return processor.fastEnvelope; }
    float slowEnvelope() const { return processor.slowEnvelope; }
    float baselineDb() const { return processor.baselineDb; }

    float levelAttackCoeff() const { return processor.levelAttackCoeff; }
    float levelReleaseCoeff() const { return processor.levelReleaseCoeff; }
    float boostFallCoeff() const { return processor.boostFallCoeff; }
    float boostRiseCoeff() const { return processor.boostRiseCoeff; }
    float levelEnvelope() const { return processor.levelEnvelope; }
    float boostDb() const { return processor.boostDb; }

    // The followers' and filters' carried states, by the processor's own list.
    std::vector<float> carriedStates() const
    {
        std::vector<float> values;
        // Each pointer is dereferenced now, so the vector is a snapshot in the processor's own
        // order and does not follow later blocks.
        for (const float* state : MorvelianAudioProcessor::carriedStatesOf (processor))
            values.push_back (*state);
        return values;
    }

    float tiltCoeff() const { return processor.tiltCoeff; }
    float dcCoeff() const { return processor.dcCoeff; }
    // The channel must lie within the processor's channels; it indexes the state arrays directly.
    float tiltLowState (int channel) const { return processor.tiltLowState[channel]; }
    float dcState (int channel) const { return processor.dcState[channel]; }

    // Returned by const reference, so the delay line's later contents show through it;
    // dryDelayWriteIndex gives the processor's current write position.
    const std::vector<float>& dryDelay (int channel) const { return processor.dryDelay[(size_t)channel]; }
    int dryDelayWriteIndex() const { return processor.dryDelayWriteIndex; }

    const juce::AudioBuffer<float>& controlBuffer() const { return processor.controlBuffer; }

    // Switches processBlock between the blockwise passes (the default) and the plain per-sample ones.
    void useBlockwisePasses (bool blockwise) const { processor.useBlockwisePasses = blockwise; }
    bool usesBlockwisePasses() const { return processor.useBlockwisePasses; }

    // The control channels of the last block, by name.
    static constexpr int punchAmount = MorvelianAudioProcessor::punchAmount;
    static constexpr int dustAmount = MorvelianAudioProcessor::dustAmount;
    static constexpr int transientAmount = MorvelianAudioProcessor::transientAmount;
    static constexpr int dustTailLevel = MorvelianAudioProcessor::dustTailLevel;
    static constexpr int squeezeGain = MorvelianAudioProcessor::squeezeGain;
    static constexpr int squeezeMix = MorvelianAudioProcessor::squeezeMix;
    static constexpr int squeezeNorm = MorvelianAudioProcessor::squeezeNorm;
    static constexpr int tiltLowGain = MorvelianAudioProcessor::tiltLowGain;
    static constexpr int tiltHighGain = MorvelianAudioProcessor::tiltHighGain;
    // The number of control channels; valid channel indices run from zero to one below it.
    static constexpr int numControlChannels = MorvelianAudioProcessor::numControlChannels;

    // Reads one sample of one control channel from the last block; both indices must lie inside
    // the buffer.
    float control (int channel, int sample) const
    {
        return processor.controlBuffer.getSample (channel, sample);
    }

    // Takes the block's final sample: for a 512-sample block it reads index 511, the value the
    // control ended on.
    float lastControl (int channel) const
    {
        return control (channel, processor.controlBuffer.getNumSamples() - 1);
    }
};
