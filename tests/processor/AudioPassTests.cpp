#include "processor/ProcessingTestSupport.h"
#include "support/ProcessorInspector.h"
#include "support/SameBits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using processing::Settings;
using processing::Signal;

constexpr Settings lively{70.0f, 60.0f, 80.0f, -30.0f};
constexpr Settings allOff{0.0f, 0.0f, 0.0f, 0.0f};

bool allFinite (const std::vector<float>& samples, size_t from = 0)
{
    return std::all_of (samples.begin() + (long)from, samples.end(),
                        [] (float v) { return std::isfinite (v); });
}

TEST (AudioPass, ImpulseReachesTheDryPath48SamplesLater)
{
    // With full Tilt a misaligned dry path would leave a large, tilted difference around the impulse.
    Signal audio (2, std::vector<float> (512, 0.0f));
    constexpr int impulseAt = 100;
    audio[0][impulseAt] = 1.0f;
    audio = processing::processedByNewProcessor (audio, 44100.0, 512, {0.0f, 0.0f, 0.0f, 100.0f}, {512});

    const auto& out = audio[0];
    const auto peak = std::max_element (out.begin(), out.end()) - out.begin();
    EXPECT_EQ (peak, impulseAt + 48);
    EXPECT_GT (out[(size_t)peak], 0.9f);
    for (size_t i = 0; i < out.size(); ++i)
        if ((long)i != peak)
            ASSERT_LT (std::abs (out[i]), 0.1f) << "sample " << i;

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
    EXPECT_NEAR (inspector.dcState (0), 0.0857f, 0.001f);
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

TEST (AudioPass, SameBlocksGiveTheSameBitsOnANewProcessor)
{
    const auto input = processing::drumLikeSignal (44100.0, 2.0, 2);

    const auto firstOutput = processing::processedByNewProcessor (input, 44100.0, 512, lively, {512, 100, 7});
    const auto secondOutput =
        processing::processedByNewProcessor (input, 44100.0, 512, lively, {512, 100, 7});

    EXPECT_TRUE (testsupport::sameBits (secondOutput, firstOutput));
}

TEST (AudioPass, PreparingAgainClearsTheChainButContinuesTheCrackle)
{
    const auto input = processing::drumLikeSignal (44100.0, 1.0, 2);

    for (const float dust : {0.0f, 60.0f})
    {
        SCOPED_TRACE (dust);
        auto processor = processing::makePrepared (44100.0, 512, 2, {70.0f, dust, 80.0f, -30.0f});
        auto firstRun = input;
        processing::processInBlocks (*processor, firstRun, {512});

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

TEST (AudioPass, AtSteadySettingsTheBlockSizesDoNotMatter)
{
    const auto input = processing::drumLikeSignal (48000.0, 1.5, 2);
    processing::FakePlayHead atDefaultTempo = processing::FakePlayHead::withTempo (120.0);

    auto reference = processing::makePrepared (48000.0, 512, 2, lively);
    reference->setPlayHead (&atDefaultTempo);
    auto expected = input;
    processing::processInBlocks (*reference, expected, {512});

    for (const auto& sizes :
         {std::vector<int>{1}, std::vector<int>{37}, std::vector<int>{5, 512, 64, 1, 300}})
    {
        SCOPED_TRACE (sizes.size() == 1 ? std::to_string (sizes[0]) : "mixed");
        auto processor = processing::makePrepared (48000.0, 512, 2, lively);
        processor->setPlayHead (&atDefaultTempo);
        auto actual = input;
        processing::processInBlocks (*processor, actual, sizes);
        EXPECT_TRUE (testsupport::sameBits (actual, expected));
    }
}

struct BadSample
{
    const char* name;
    float value;
};

TEST (AudioPass, NonFiniteInputEntersAsSilence)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float infinity = std::numeric_limits<float>::infinity();
    const BadSample cases[] = {{"NaN", nan}, {"+infinity", infinity}, {"-infinity", -infinity}};
    const auto input = processing::drumLikeSignal (48000.0, 1.0, 2);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // A lone bad sample on one channel, and a run of them on both.
        auto withBadSamples = input;
        auto withSilence = input;
        withBadSamples[0][1000] = c.value;
        withSilence[0][1000] = 0.0f;
        for (size_t i = 20000; i < 20300; ++i)
        {
            withBadSamples[0][i] = withBadSamples[1][i] = c.value;
            withSilence[0][i] = withSilence[1][i] = 0.0f;
        }

        const auto guarded =
            processing::processedByNewProcessor (withBadSamples, 48000.0, 512, lively, {512});
        const auto expected = processing::processedByNewProcessor (withSilence, 48000.0, 512, lively, {512});

        EXPECT_TRUE (allFinite (guarded[0]) && allFinite (guarded[1]));
        EXPECT_TRUE (testsupport::sameBits (guarded, expected));
    }
}

TEST (AudioPass, RecoversFromFiniteInputTooLargeForTheChain)
{
    // The largest floats overflow the detector sum and the drive; the chain starts afresh after that block.
    auto processor = processing::makePrepared (48000.0, 512, 2, lively);
    const ProcessorInspector inspector{*processor};
    auto audio = processing::drumLikeSignal (48000.0, 1.0, 2);
    for (size_t i = 10240; i < 10290; ++i)
        audio[0][i] = audio[1][i] = (i % 2 == 0 ? 1.0f : -1.0f) * std::numeric_limits<float>::max();

    processing::processInBlocks (*processor, audio, {512});

    EXPECT_TRUE (allFinite (audio[0], 10752) && allFinite (audio[1], 10752));
    EXPECT_TRUE (std::isfinite (inspector.fastEnvelope()));
    EXPECT_TRUE (std::isfinite (inspector.dcState (0)));
    EXPECT_GT (inspector.fastEnvelope(), 0.0f) << "the chain runs on after the overflow";
}

TEST (AudioPass, OutputNeverExceedsFullScale)
{
    auto audio = processing::drumLikeSignal (44100.0, 2.0, 2);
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
