/*
 * Checks the processor's dry path and output limits with whole signals run through new processors.
 * The helpers build and prepare a processor with settings given as Punch, Dust, Squeeze and Tilt
 * percentages. They process a Signal, one vector per channel, in the given block sizes.
 * ProcessorInspector reads the control values and the DC filter state that two tests check.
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

// Every control at zero percent.
constexpr Settings allOff{0.0f, 0.0f, 0.0f, 0.0f};

TEST (AudioPass, ImpulseReachesTheDryPath48SamplesLater)
{
    // With full Tilt a misaligned dry path would leave a large, tilted difference around the impulse.
    Signal audio (2, std::vector<float> (512, 0.0f));
    constexpr int impulseAt = 100;
    audio[0][impulseAt] = 1.0f;
    audio = processing::processedByNewProcessor (audio, 44100.0, 512, {0.0f, 0.0f, 0.0f, 100.0f}, {512});

    const auto& out = audio[0];
    // Index of the first largest sample, expected at 148, with everything else below 0.1.
    const auto peak = std::max_element (out.begin(), out.end()) - out.begin();
    EXPECT_EQ (peak, impulseAt + 48);
    EXPECT_GT (out[(size_t)peak], 0.9f);
    for (size_t i = 0; i < out.size(); ++i)
        if ((long)i != peak)
            ASSERT_LT (std::abs (out[i]), 0.1f) << "sample " << i;

    // Channel 1 got only silence and must stay exactly zero.
    for (const float sample : audio[1])
        ASSERT_EQ (sample, 0.0f);
}

TEST (AudioPass, OffsetAddedByTheProcessingIsRemovedWhileTheInputOffsetPasses)
{
    // Full Squeeze lifts a steady 0.2 to about 0.286; the 15 Hz high-pass on the difference takes that away.
    auto processor = processing::makePrepared (48000.0, 512, 2, {0.0f, 0.0f, 100.0f, 0.0f});
    const ProcessorInspector inspector{*processor};
    Signal audio (2, std::vector<float> (48000, 0.2f));
    processing::processInBlocks (*processor, audio, {512});

    // The high-pass's own low-pass holds the offset it removes.
    EXPECT_GT (inspector.lastControl (ProcessorInspector::squeezeGain), 1.5f);
    // 0.0857 is the lift, about 0.286 minus the 0.2 input, held in channel 0's filter state.
    EXPECT_NEAR (inspector.dcState (0), 0.0857f, 0.001f);
    // After one second the output is back at the input's offset.
    for (const auto& channel : audio)
        EXPECT_NEAR (channel.back(), 0.2f, 1.0e-5f);
}

TEST (AudioPass, WithEverythingOffTheOutputIsTheDelayedInput)
{
    // Tones well inside the band where the clipper's filter is flat to 0.001 dB.
    Signal input (2, std::vector<float> (24000));
    for (size_t i = 0; i < input[0].size(); ++i)
    {
        const auto t = (float)i / 48000.0f;
        constexpr float twoPi = juce::MathConstants<float>::twoPi;
        input[0][i] = 0.3f * std::sin (twoPi * 100.0f * t) + 0.2f * std::sin (twoPi * 3000.0f * t);
        input[1][i] = 0.5f * std::sin (twoPi * 15000.0f * t);
    }

    const auto output = processing::processedByNewProcessor (input, 48000.0, 512, allOff, {512});

    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 4800; i < input[c].size(); ++i)
            ASSERT_NEAR (output[c][i], input[c][i - 48], 1.0e-3f) << "channel " << c << ", sample " << i;
}

TEST (AudioPass, OutputNeverExceedsFullScale)
{
    auto audio = processing::drumLikeSignal (44100.0, 2.0, 2);
    // Four times the drum signal drives peaks well past full scale into the clippers, with every
    // control at 100 percent.
    for (auto& channel : audio)
        for (auto& sample : channel)
            sample *= 4.0f;

    audio =
        processing::processedByNewProcessor (audio, 44100.0, 512, {100.0f, 100.0f, 100.0f, 100.0f}, {512});

    for (const auto& channel : audio)
        for (const float sample : channel)
            ASSERT_LE (std::abs (sample), 1.0f);
}

} // namespace
