/*
 * Compares whole processed signals bit for bit. The shared helpers build, prepare and feed the
 * processors, and sameBits compares their outputs. Each expectation is a second run of the same
 * material: a second processor, other block sizes, or an input with silence where the bad samples
 * were.
 */
#include "processor/ProcessingTestSupport.h"
#include "support/ProcessorInspector.h"
#include "support/SameBits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

// What processBlock does around and across the passes: the same bits for the same blocks, whatever their
// sizes, non-finite input entering as silence, and a fresh start after an overflow inside the chain.
namespace
{
using processing::lively;

// True when every sample from index from to the end is finite; from lets a test skip the stretch
// it expects to be disturbed.
bool allFinite (const std::vector<float>& samples, size_t from = 0)
{
    return std::all_of (samples.begin() + (long)from, samples.end(),
                        [] (float v) { return std::isfinite (v); });
}

TEST (ProcessBlock, SameBlocksGiveTheSameBitsOnANewProcessor)
{
    const auto input = processing::drumLikeSignal (44100.0, 2.0, 2);

    // The repeating pattern 512, 100, 7 mixes full, partial and tiny blocks. With Dust at 60
    // percent the outputs agree only if the crackle's random sequence also starts the same way.
    const auto firstOutput = processing::processedByNewProcessor (input, 44100.0, 512, lively, {512, 100, 7});
    const auto secondOutput =
        processing::processedByNewProcessor (input, 44100.0, 512, lively, {512, 100, 7});

    EXPECT_TRUE (testsupport::sameBits (secondOutput, firstOutput));
}

TEST (ProcessBlock, AtSteadySettingsTheBlockSizesDoNotMatter)
{
    const auto input = processing::drumLikeSignal (48000.0, 1.5, 2);
    // At 120 bpm and 48 kHz the sixteenth length is 60 / 120 × 48000 × 0.25 = 6000 samples, the
    // value preparation starts it at, so no ramp runs and nothing depends on where blocks end.
    processing::FakePlayHead atDefaultTempo = processing::FakePlayHead::withTempo (120.0);

    auto reference = processing::makePrepared (48000.0, 512, 2, lively);
    reference->setPlayHead (&atDefaultTempo);
    auto expected = input;
    processing::processInBlocks (*reference, expected, {512});

    // Every size stays within the prepared 512, so the control buffer keeps its length.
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

TEST (ProcessBlock, NonFiniteInputEntersAsSilence)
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
        // The same positions are set to zero in the comparison input, so matching bits show the
        // bad samples were replaced by exactly 0.0f.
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

TEST (ProcessBlock, RecoversFromFiniteInputTooLargeForTheChain)
{
    // The largest floats overflow the detector sum and the drive; the chain starts afresh after that block.
    auto processor = processing::makePrepared (48000.0, 512, 2, lively);
    const ProcessorInspector inspector{*processor};
    auto audio = processing::drumLikeSignal (48000.0, 1.0, 2);
    // Fifty samples of alternating maximum floats start at 10240, which is 20 × 512, so all of
    // them fall inside the 21st block of 512.
    for (size_t i = 10240; i < 10290; ++i)
        audio[0][i] = audio[1][i] = (i % 2 == 0 ? 1.0f : -1.0f) * std::numeric_limits<float>::max();

    processing::processInBlocks (*processor, audio, {512});

    // Output is checked from 10752, the start of the block after the burst.
    EXPECT_TRUE (allFinite (audio[0], 10752) && allFinite (audio[1], 10752));
    EXPECT_TRUE (std::isfinite (inspector.fastEnvelope()));
    EXPECT_TRUE (std::isfinite (inspector.dcState (0)));
    EXPECT_GT (inspector.fastEnvelope(), 0.0f) << "the chain runs on after the overflow";
}

} // namespace
