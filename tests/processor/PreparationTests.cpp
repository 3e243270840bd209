/*
 * Prepares fresh processors and checks, through ProcessorInspector, what prepareToPlay derives and
 * resets: the latency report to listeners, the sample-rate coefficients, the smoother ramps, the
 * control buffer, the cleared signal state and the reuse of the buffer's allocation. Each test
 * builds its own processor, so no state is shared between tests. Settings applied before
 * prepareToPlay become the smoothers' starting values. The last test runs the same input twice
 * around a second preparation and compares the bits to show what survives it.
 */
#include "processor/ProcessingTestSupport.h"
#include "support/ProcessorInspector.h"
#include "support/RealTimeProbe.h"
#include "support/SameBits.h"

#include <gtest/gtest.h>

namespace
{
// Counts what the processor tells its host, as the VST3 client's edit controller would receive it.
struct ChangeCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    // Called once for each change the processor announces. One call can carry several flags, so
    // changes counts calls, while the other two counters count only the calls that carry a given
    // kind of flag.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        ++changes;
        if (details.latencyChanged)
            ++latencyChanges;
        if (details.parameterInfoChanged || details.programChanged || details.nonParameterStateChanged)
            ++otherChanges;
    }

    int changes = 0;
    int latencyChanges = 0;
    int otherChanges = 0;
};

// The number of steps a linear smoother takes for a full ramp.
int rampSteps (ProcessorInspector::LinearSmoothedValue smoothed)
{
    // The smoother arrives by value, so the inspector's own smoother is left as it was. A target
    // one above the current value starts a full ramp, and the loop counts its getNextValue steps
    // until it settles, e.g. 2205 for a 0.05 s ramp at 44100 Hz.
    smoothed.setTargetValue (smoothed.getTargetValue() + 1.0f);
    int steps = 0;
    while (smoothed.isSmoothing())
    {
        smoothed.getNextValue();
        ++steps;
    }
    return steps;
}

TEST (Preparation, LatencyIsReportedOnceOnTheFirstPreparation)
{
    MorvelianAudioProcessor processor;
    ChangeCounter counter;
    processor.addListener (&counter);

    // Before any preparation the processor reports no latency.
    EXPECT_EQ (processor.getLatencySamples(), 0);

    processor.prepareToPlay (44100.0, 512);
    EXPECT_EQ (processor.getLatencySamples(), 48);
    // Exactly one notification arrives, and it carries only the latency flag.
    EXPECT_EQ (counter.changes, 1);
    EXPECT_EQ (counter.latencyChanges, 1);
    EXPECT_EQ (counter.otherChanges, 0);

    // A repeat, a release and a preparation at another rate and block size all leave the latency
    // at 48 samples, so no further notification reaches the listener.
    processor.prepareToPlay (44100.0, 512);
    processor.releaseResources();
    processor.prepareToPlay (96000.0, 64);
    EXPECT_EQ (processor.getLatencySamples(), 48);
    EXPECT_EQ (counter.changes, 1);

    processor.removeListener (&counter);
}

// One preparation and the values it must produce: ramp lengths in samples, the starting sixteenth
// length in samples, four filter coefficients and the control buffer's length.
struct RateCase
{
    double sampleRate;
    int maximumBlockSize;
    int controlRampSteps;
    int sixteenthRampSteps;
    float sixteenth;
    float fastAttack;
    float boostFall;
    float tilt;
    float dc;
    int controlBufferLength;
};

TEST (Preparation, DerivesCoefficientsRampsAndBuffersFromTheRate)
{
    // Ramp steps follow rate times ramp time (44100 × 0.05 = 2205, 44100 × 0.15 = 6615), and the
    // sixteenth starts at rate × 0.5 × 0.25 = 5512.5. The last two rows show that a block size of
    // zero or below still gives a one-sample control buffer.
    const RateCase cases[] = {
        {44100.0, 512, 2205, 6615, 5512.5f, 0.955662f, 0.972053f, 0.094921f, 0.002135f, 512},
        {48000.0, 256, 2400, 7200, 6000.0f, 0.959189f, 0.974294f, 0.087557f, 0.001962f, 256},
        {48000.0, 0, 2400, 7200, 6000.0f, 0.959189f, 0.974294f, 0.087557f, 0.001962f, 1},
        {44100.0, -7, 2205, 6615, 5512.5f, 0.955662f, 0.972053f, 0.094921f, 0.002135f, 1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz, " + juce::String (c.maximumBlockSize));
        MorvelianAudioProcessor processor;
        const ProcessorInspector inspector{processor};
        processor.prepareToPlay (c.sampleRate, c.maximumBlockSize);

        // The worked values; the bit-exact comparison with the reference chain pins every coefficient.
        EXPECT_EQ (inspector.currentSampleRate(), c.sampleRate);
        // A tolerance of 1e-6 absorbs the float rounding of the exponentials, e.g. exp(-1 / (44100
        // × 0.0005)) ≈ 0.955662.
        EXPECT_NEAR (inspector.fastAttackCoeff(), c.fastAttack, 1.0e-6);
        EXPECT_NEAR (inspector.boostFallCoeff(), c.boostFall, 1.0e-6);
        EXPECT_NEAR (inspector.tiltCoeff(), c.tilt, 1.0e-6);
        EXPECT_NEAR (inspector.dcCoeff(), c.dc, 1.0e-6);

        EXPECT_EQ (rampSteps (inspector.punchSmoothed()), c.controlRampSteps);
        EXPECT_EQ (rampSteps (inspector.dustSmoothed()), c.controlRampSteps);
        EXPECT_EQ (rampSteps (inspector.squeezeSmoothed()), c.controlRampSteps);
        EXPECT_EQ (rampSteps (inspector.tiltSmoothed()), c.controlRampSteps);
        // The sixteenth smoother ramps three times as long as the four control smoothers.
        EXPECT_EQ (rampSteps (inspector.sixteenthSmoothed()), c.sixteenthRampSteps);
        EXPECT_EQ (inspector.sixteenthSmoothed().getCurrentValue(), c.sixteenth);
        EXPECT_FALSE (inspector.sixteenthSmoothed().isSmoothing());

        // The buffer has nine channels even though the processor has two, and its length follows
        // the block size.
        EXPECT_EQ (inspector.controlBuffer().getNumChannels(), 9);
        EXPECT_EQ (inspector.controlBuffer().getNumSamples(), c.controlBufferLength);

        for (int channel = 0; channel < 2; ++channel)
        {
            // Both channels' 49-entry dry delays start zeroed, with the shared write position at
            // the start.
            EXPECT_EQ (inspector.dryDelay (channel), std::vector<float> (49, 0.0f));
            EXPECT_EQ (inspector.tiltLowState (channel), 0.0f);
            EXPECT_EQ (inspector.dcState (channel), 0.0f);
        }
        EXPECT_EQ (inspector.dryDelayWriteIndex(), 0);
    }
}

TEST (Preparation, SmoothersStartAtTheParametersWithoutARamp)
{
    MorvelianAudioProcessor processor;
    const ProcessorInspector inspector{processor};
    // Settings go in before preparation so that prepareToPlay takes them as the smoothers'
    // starting values.
    processing::applySettings (processor, {100.0f, 20.0f, 0.0f, -100.0f});
    processor.prepareToPlay (44100.0, 512);

    // Each value is the percentage times 0.01f: 20 gives 0.19999999, one step below the float 0.2.
    EXPECT_EQ (inspector.punchSmoothed().getCurrentValue(), 1.0f);
    EXPECT_EQ (inspector.dustSmoothed().getCurrentValue(), 0.19999999f);
    EXPECT_NE (inspector.dustSmoothed().getCurrentValue(), 0.2f);
    EXPECT_EQ (inspector.squeezeSmoothed().getCurrentValue(), 0.0f);
    EXPECT_EQ (inspector.tiltSmoothed().getCurrentValue(), -1.0f);

    for (const auto* smoothed :
         {&inspector.punchSmoothed(), &inspector.dustSmoothed(), &inspector.squeezeSmoothed(),
          &inspector.tiltSmoothed(), &inspector.sixteenthSmoothed()})
    {
        EXPECT_FALSE (smoothed->isSmoothing());
        // No smoother has a pending ramp, so current and target agree.
        EXPECT_EQ (smoothed->getCurrentValue(), smoothed->getTargetValue());
    }
}

TEST (Preparation, ClearsEverySignalStateAfterAudio)
{
    auto processor = processing::makePrepared (48000.0, 512, 2, {80.0f, 60.0f, 90.0f, 40.0f});
    const ProcessorInspector inspector{*processor};
    auto signal = processing::drumLikeSignal (48000.0, 0.5, 2);
    processing::processInBlocks (*processor, signal, {512});

    // These assertions make sure processing left non-zero state behind, so the checks after the
    // second preparation show real clearing.
    ASSERT_NE (inspector.fastEnvelope(), 0.0f);
    ASSERT_NE (inspector.levelEnvelope(), 0.0f);
    ASSERT_NE (inspector.dcState (1), 0.0f);

    // A change made just before preparation is taken as the new starting value, with no ramp from
    // the old 90 percent.
    processing::setPercent (*processor, "SQUEEZE", 10.0f);
    processor->prepareToPlay (44100.0, 512);

    // Every carried state the inspector lists must be exactly zero, however many there are.
    EXPECT_EQ (inspector.carriedStates(), std::vector<float> (inspector.carriedStates().size(), 0.0f));
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_EQ (inspector.dryDelay (channel), std::vector<float> (49, 0.0f));
    EXPECT_EQ (inspector.dryDelayWriteIndex(), 0);
    EXPECT_EQ (inspector.squeezeSmoothed().getCurrentValue(), 10.0f * 0.01f);
    EXPECT_FALSE (inspector.squeezeSmoothed().isSmoothing());
    // At the new rate the sixteenth length is 44100 × 0.5 × 0.25 = 5512.5.
    EXPECT_EQ (inspector.sixteenthSmoothed().getCurrentValue(), 5512.5f);
}

TEST (Preparation, KeepsTheControlBufferWhenItsLengthIsUnchanged)
{
    MorvelianAudioProcessor processor;
    const ProcessorInspector inspector{processor};
    processor.prepareToPlay (48000.0, 512);

    // The first preparation sized the buffer; only the repeat is probed.
    realtime::Probe probe;
    {
        const realtime::ArmedScope armed (probe);
        processor.prepareToPlay (48000.0, 512);
    }
    EXPECT_EQ (probe.allocations(), 0) << "the same preparation again allocates nothing";

    // A block of another length reshapes the buffer in place; the next preparation then sizes it anew.
    processing::Signal block (2, std::vector<float> (100, 0.1f));
    processing::processRange (processor, block, 0, 100);
    // The buffer now has the length of the last block rather than the prepared 512.
    EXPECT_EQ (inspector.controlBuffer().getNumSamples(), 100);

    {
        const realtime::ArmedScope armed (probe);
        processor.prepareToPlay (48000.0, 512);
    }
    // Bringing the buffer back to 512 samples counts at least one allocation.
    EXPECT_GE (probe.allocations(), 1);
    EXPECT_EQ (inspector.controlBuffer().getNumSamples(), 512);
}

TEST (Preparation, AgainClearsTheChainButContinuesTheCrackle)
{
    const auto input = processing::drumLikeSignal (44100.0, 1.0, 2);

    for (const float dust : {0.0f, 60.0f})
    {
        SCOPED_TRACE (dust);
        auto processor = processing::makePrepared (44100.0, 512, 2, {70.0f, dust, 80.0f, -30.0f});
        // Processing is in place, so each run works on its own copy of the same input.
        auto firstRun = input;
        processing::processInBlocks (*processor, firstRun, {512});

        // Preparing again between the runs resets the chain; with Dust at zero the second run must
        // repeat the first bit for bit.
        processor->prepareToPlay (44100.0, 512);
        auto secondRun = input;
        processing::processInBlocks (*processor, secondRun, {512});

        // Without Dust nothing survives preparation; with it the random sequence runs on.
        if (dust == 0.0f)
            EXPECT_TRUE (testsupport::sameBits (secondRun, firstRun));
        else
            EXPECT_FALSE (testsupport::sameBits (secondRun, firstRun));
    }
}

} // namespace
