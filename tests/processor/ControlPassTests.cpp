/*
 * Checks the per-sample control values the processor computes, read back through the inspector,
 * against fixed expected numbers. The inputs are steady levels, seeded noise bursts and drum-like
 * signals. Each test builds a freshly prepared 48 kHz processor with chosen percentages and feeds
 * it through processInBlocks, processRange or processedByNewProcessor. It then reads the last
 * block's control channels or the follower state. Several tests run stages in order on one
 * processor, so a state left by an earlier block, such as an envelope or a boost, decides what the
 * later block must show.
 */
#include "processor/ProcessingTestSupport.h"
#include "support/ProcessorInspector.h"
#include "support/SameBits.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using processing::lively;
using processing::Settings;
using processing::Signal;
using Inspector = ProcessorInspector;

constexpr double sampleRate = 48000.0;

// Every channel holds the same value for seconds × 48000 samples, so 2.0 seconds gives 96000
// samples per channel and 0.01 seconds gives 480.
Signal constant (float value, double seconds, int numChannels = 2)
{
    return Signal ((size_t)numChannels, std::vector<float> ((size_t)(sampleRate * seconds), value));
}

// The expected gains are the linear form of the dB in each case name, for example 10^(23.8/20) ≈
// 15.49 and 10^(13/20) ≈ 4.4668; the -60 dBFS case expects 19.5 dB, three quarters of 26, which is
// about 9.4406.
struct SqueezeCase
{
    const char* name;
    float level;
    float squeezePercent;
    float expectedGain;
};

TEST (ControlPass, SqueezeBoostsQuietSteadyLevels)
{
    const SqueezeCase cases[] = {
        {"-40 dBFS, full Squeeze: 23.8 dB", 0.01f, 100.0f, 15.49f},
        {"-40 dBFS, half Squeeze: 13 dB", 0.01f, 50.0f, 4.4668f},
        {"-60 dBFS, full Squeeze: three quarters of 26 dB", 0.001f, 100.0f, 9.4406f},
        {"-80 dBFS: below the fade-in", 0.0001f, 100.0f, 1.0f},
        {"-4.4 dBFS: above the ceiling", 0.6f, 100.0f, 1.0f},
        {"no Squeeze", 0.01f, 0.0f, 1.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto processor = processing::makePrepared (sampleRate, 512, 2, {0.0f, 0.0f, c.squeezePercent, 0.0f});
        const Inspector inspector{*processor};
        auto audio = constant (c.level, 2.0);
        processing::processInBlocks (*processor, audio, {512});

        // The mix is 0.9 times the Squeeze fraction, and the norm divides by one plus the mix. At
        // 100 % that gives 0.9 and 1/1.9 ≈ 0.526; at 50 % it gives 0.45 and 1/1.45 ≈ 0.690. A
        // steady level must also leave the transient amount at about zero.
        const float mix = c.squeezePercent * 0.01f * 0.9f;
        EXPECT_NEAR (inspector.lastControl (Inspector::squeezeGain), c.expectedGain, 0.01f);
        EXPECT_NEAR (inspector.lastControl (Inspector::transientAmount), 0.0f, 1.0e-4f);
        EXPECT_FLOAT_EQ (inspector.lastControl (Inspector::squeezeMix), mix);
        EXPECT_FLOAT_EQ (inspector.lastControl (Inspector::squeezeNorm), 1.0f / (1.0f + mix));
    }
}

TEST (ControlPass, SqueezeFallsBackQuicklyWhenTheLevelRises)
{
    auto processor = processing::makePrepared (sampleRate, 512, 2, {0.0f, 0.0f, 100.0f, 0.0f});
    const Inspector inspector{*processor};
    auto quiet = constant (0.01f, 1.0);
    processing::processInBlocks (*processor, quiet, {512});
    ASSERT_GT (inspector.boostDb(), 23.0f);

    // The level follower needs a few tens of milliseconds; the boost then drops with its 0.8 ms fall.
    auto loud = constant (0.7f, 0.1);
    // 0.1 s is 4800 samples, and within them the boost must fall from above 23 dB, built by a full
    // second of quiet, to under 0.01 dB.
    processing::processInBlocks (*processor, loud, {512});
    EXPECT_LT (inspector.boostDb(), 0.01f);
}

struct TiltCase
{
    float tiltPercent;
    float lowGain;
    float highGain;
};

TEST (ControlPass, TiltGainsMirrorEachOtherAround700Hz)
{
    // Each pair is reciprocal: 0.3548 and 2.8184 are -9 and +9 dB, and 0.5957 and 1.6788 are -4.5
    // and +4.5 dB. Negating Tilt swaps the low and high gains.
    const TiltCase cases[] = {
        {100.0f, 0.3548f, 2.8184f},
        {-100.0f, 2.8184f, 0.3548f},
        {50.0f, 0.5957f, 1.6788f},
        {0.0f, 1.0f, 1.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tiltPercent);
        auto processor = processing::makePrepared (sampleRate, 512, 2, {35.0f, 0.0f, 30.0f, c.tiltPercent});
        const Inspector inspector{*processor};
        auto audio = constant (0.1f, 0.01);
        processing::processInBlocks (*processor, audio, {512});

        EXPECT_NEAR (inspector.control (Inspector::tiltLowGain, 0), c.lowGain, 1.0e-4f);
        EXPECT_NEAR (inspector.control (Inspector::tiltHighGain, 0), c.highGain, 1.0e-4f);
        // At zero Tilt both gains must be exactly 1, not merely within the 1e-4 tolerance above.
        if (c.tiltPercent == 0.0f)
        {
            EXPECT_EQ (inspector.control (Inspector::tiltLowGain, 0), 1.0f);
            EXPECT_EQ (inspector.control (Inspector::tiltHighGain, 0), 1.0f);
        }
    }
}

// A noise burst after silence: the onset is a transient, the same level held steady is not.
Signal burstAfterSilence (float amplitude, double silenceSeconds, double burstSeconds)
{
    // The fixed seed gives the same burst on every call, and both channels carry identical noise
    // of plus or minus the amplitude.
    juce::Random random (7);
    const auto silence = (size_t)(sampleRate * silenceSeconds);
    Signal signal (2, std::vector<float> (silence + (size_t)(sampleRate * burstSeconds), 0.0f));
    for (size_t i = silence; i < signal[0].size(); ++i)
        signal[0][i] = signal[1][i] = amplitude * (random.nextBool() ? 1.0f : -1.0f);
    return signal;
}

TEST (ControlPass, TransientAmountMarksOnsetsNotSteadyLevels)
{
    auto processor = processing::makePrepared (sampleRate, 48000, 2, {100.0f, 0.0f, 0.0f, 0.0f});
    const Inspector inspector{*processor};
    auto audio = burstAfterSilence (0.25f, 0.1, 2.0);
    // The processor is prepared for 48000-sample blocks, so each range here fits one block: 4800
    // samples of silence, a 480-sample (10 ms) onset and a one-second steady stretch. Control
    // indices count within the last block, so 4799 is the final silent sample.
    processing::processRange (*processor, audio, 0, 4800);
    EXPECT_EQ (inspector.control (Inspector::transientAmount, 4799), 0.0f);

    processing::processRange (*processor, audio, 4800, 480);
    float peak = 0.0f;
    for (int i = 0; i < 480; ++i)
        peak = std::max (peak, inspector.control (Inspector::transientAmount, i));
    // Somewhere in its first 10 ms, the onset must drive the transient amount to exactly 1.
    EXPECT_EQ (peak, 1.0f);

    processing::processRange (*processor, audio, 5280, 48000);
    EXPECT_LT (inspector.control (Inspector::transientAmount, 47999), 0.05f);
}

TEST (ControlPass, BaselineHoldsThroughSilence)
{
    auto processor = processing::makePrepared (sampleRate, 48000, 2, {35.0f, 0.0f, 0.0f, 0.0f});
    const Inspector inspector{*processor};
    auto audio = burstAfterSilence (0.5f, 0.0, 0.5);
    // Half a second of noise with no silence before it, 24000 samples in five blocks of 4800, sets
    // a baseline before the silence starts.
    processing::processInBlocks (*processor, audio, {4800});

    // A second of silence takes the fast envelope below 1e-5; from there on the baseline stays put.
    auto silence = constant (0.0f, 1.0);
    processing::processInBlocks (*processor, silence, {4800});
    ASSERT_LT (inspector.fastEnvelope(), 1.0e-5f);
    const float heldBaseline = inspector.baselineDb();

    // A further second of silence must leave the baseline bit-identical and the transient amount
    // at zero.
    processing::processInBlocks (*processor, silence, {4800});
    EXPECT_EQ (inspector.baselineDb(), heldBaseline);
    EXPECT_EQ (inspector.control (Inspector::transientAmount, 4799), 0.0f);
}

// Largest absolute sample across all channels.
float peakOf (const Signal& signal)
{
    float peak = 0.0f;
    for (const auto& channel : signal)
        for (const float sample : channel)
            peak = std::max (peak, std::abs (sample));
    return peak;
}

TEST (ControlPass, PunchDrivesOnsetsIntoTheClipperOnlyWhenTurnedUp)
{
    const auto input = burstAfterSilence (0.25f, 0.1, 0.2);

    // With every setting at zero, a 0.25 burst must peak below 0.35. Full Punch must push the peak
    // past 0.6 yet keep it at or below 1.0.
    const auto clean =
        processing::processedByNewProcessor (input, sampleRate, 512, {0.0f, 0.0f, 0.0f, 0.0f}, {512});
    EXPECT_LT (peakOf (clean), 0.35f);

    // Up to 3.6 times the drive into a clipper whose threshold has come down to 0.5.
    const auto punched =
        processing::processedByNewProcessor (input, sampleRate, 512, {100.0f, 0.0f, 0.0f, 0.0f}, {512});
    EXPECT_GT (peakOf (punched), 0.6f);
    EXPECT_LE (peakOf (punched), 1.0f);
}

TEST (ControlPass, MonoFollowsChannelZeroAndStereoAveragesBoth)
{
    const auto stereoInput = processing::drumLikeSignal (48000.0, 1.0, 2);
    // The mono input is channel 0 of the stereo drum signal. Each call in the lambda builds a
    // fresh processor, so the mono and doubled results share no state.
    const Signal monoInput{stereoInput[0]};

    // The mono result, and the stereo result of the same signal on both channels.
    const auto monoAndDoubled = [&monoInput] (const Settings& settings)
    {
        return std::pair{processing::processedByNewProcessor (monoInput, 48000.0, 512, settings, {512}),
                         processing::processedByNewProcessor (Signal{monoInput[0], monoInput[0]}, 48000.0,
                                                              512, settings, {512})};
    };

    // The same signal on both channels averages to itself, so each channel matches the mono result.
    const auto [monoOutput, doubled] = monoAndDoubled (Settings{70.0f, 0.0f, 80.0f, 50.0f});
    EXPECT_TRUE (testsupport::sameBits (doubled[0], monoOutput[0]));
    EXPECT_TRUE (testsupport::sameBits (doubled[1], monoOutput[0]));

    // With Dust the one generator's draws are shared out over the channels, so stereo crackles differently.
    const auto [monoDustOutput, doubledDust] = monoAndDoubled (lively);
    // Here the outputs must differ both between stereo and mono and between the two stereo
    // channels.
    EXPECT_FALSE (testsupport::sameBits (doubledDust[0], monoDustOutput[0]));
    EXPECT_FALSE (testsupport::sameBits (doubledDust[0], doubledDust[1]));
}

} // namespace
