/*
 * Checks what the processor sets up at the start of each block: the sixteenth-note length taken
 * from the host's tempo, the parameter smoothing, and its handling of empty, early, oversized and
 * extra-channel blocks. Tempo cases give a FakePlayHead, or none, and read the smoother's target
 * through ProcessorInspector after one block. The block-shape tests compare bit for bit against a
 * processor run in plain blocks, so any state left behind by an odd block shows as a difference.
 */
#include "processor/ProcessingTestSupport.h"
#include "support/ProcessorInspector.h"
#include "support/SameBits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace
{
using processing::FakePlayHead;
using processing::lively;
using processing::Settings;
using processing::Signal;

constexpr Settings defaults{35.0f, 20.0f, 30.0f, 0.0f};

// One tempo case; expectedSixteenth is the smoother's target in samples.
struct TempoCase
{
    const char* name;
    double sampleRate;
    std::optional<FakePlayHead> playHead;
    float expectedSixteenth;
};

FakePlayHead tempo (double bpm)
{
    return FakePlayHead::withTempo (bpm);
}

TEST (BlockSetUp, SixteenthNoteFollowsTheHostTempoWithinItsLimits)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();

    // A sixteenth is a quarter of a beat: at 120 BPM and 44.1 kHz, 44100 * 0.5 / 4 = 5512.5.
    // Tempos clamp to 300 BPM, giving 2205, and to a 0.6 s ceiling, 26460 at 44.1 kHz. Zero and
    // negative tempos reach the ceiling, while a missing or non-finite tempo gives the 120 BPM
    // length. The result is never below 512: 8 kHz at 300 BPM gives 400, raised to 512.
    const TempoCase cases[] = {
        {"no play head", 44100.0, std::nullopt, 5512.5f},
        {"play head without a position", 44100.0, FakePlayHead (FakePlayHead::Kind::noPosition), 5512.5f},
        {"position without a tempo", 44100.0, FakePlayHead (FakePlayHead::Kind::positionWithoutTempo),
         5512.5f},
        {"120 BPM", 44100.0, tempo (120.0), 5512.5f},
        {"300 BPM", 44100.0, tempo (300.0), 2205.0f},
        {"above 300 BPM", 44100.0, tempo (1000.0), 2205.0f},
        {"20 BPM, at the 0.6 s ceiling", 44100.0, tempo (20.0), 26460.002f},
        {"below 20 BPM", 44100.0, tempo (5.0), 26460.002f},
        {"0 BPM", 44100.0, tempo (0.0), 26460.002f},
        {"negative tempo", 44100.0, tempo (-120.0), 26460.002f},
        {"tempo not a number", 44100.0, tempo (nan), 5512.5f},
        {"infinite tempo", 44100.0, tempo (infinity), 5512.5f},
        {"negative infinite tempo", 44100.0, tempo (-infinity), 5512.5f},
        {"20 BPM at 48 kHz", 48000.0, tempo (20.0), 28800.0f},
        {"140 BPM at 48 kHz", 48000.0, tempo (140.0), 5142.857f},
        {"300 BPM at 8 kHz, raised to 512", 8000.0, tempo (300.0), 512.0f},
        {"120 BPM at 8 kHz", 8000.0, tempo (120.0), 1000.0f},
        {"both limits below 512: the floor wins", 600.0, tempo (120.0), 512.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto processor = processing::makePrepared (c.sampleRate, 64, 2, defaults);
        const ProcessorInspector inspector{*processor};
        // A copy that outlives the call below; the pointer is cleared before the copy is
        // destroyed.
        auto playHead = c.playHead;
        processor->setPlayHead (playHead.has_value() ? &*playHead : nullptr);

        Signal silence (2, std::vector<float> (64, 0.0f));
        processing::processRange (*processor, silence, 0, 64);

        EXPECT_FLOAT_EQ (inspector.sixteenthSmoothed().getTargetValue(), c.expectedSixteenth);
        processor->setPlayHead (nullptr);
    }
}

TEST (BlockSetUp, TempoChangeRampsBy150MillisecondsInWholeBlocks)
{
    // Prepared for 8192 samples, so each range below is one block.
    auto processor = processing::makePrepared (44100.0, 8192, 2, defaults);
    const ProcessorInspector inspector{*processor};
    auto playHead = tempo (300.0);
    processor->setPlayHead (&playHead);

    // 5512.5 down to 2205 over 6615 steps is exactly -0.5 per sample.
    Signal audio (2, std::vector<float> (8192, 0.0f));
    processing::processRange (*processor, audio, 0, 100);
    // After 100 samples: 5512.5 - 100 * 0.5 = 5462.5.
    EXPECT_EQ (inspector.sixteenthSmoothed().getCurrentValue(), 5462.5f);
    EXPECT_EQ (inspector.sixteenthSmoothed().getTargetValue(), 2205.0f);

    processing::processRange (*processor, audio, 0, 6515);
    // 6515 more samples make 6615, the whole 150 ms at 44.1 kHz, so the ramp ends exactly on the
    // target.
    EXPECT_EQ (inspector.sixteenthSmoothed().getCurrentValue(), 2205.0f);
    EXPECT_FALSE (inspector.sixteenthSmoothed().isSmoothing());

    processor->setPlayHead (nullptr);
}

TEST (BlockSetUp, ATargetEqualUpToRoundingLeavesTheSmootherAlone)
{
    // A tempo a hair below 120 BPM gives a sixteenth one float step above 5512.5 at 44.1 kHz.
    const double bpm = 2646000.0 / (22050.0 + 1.0 / 512.0);
    const float length = (float)(60.0 / bpm * 44100.0) * 0.25f;
    ASSERT_EQ (length, std::nextafter (5512.5f, 6000.0f));

    auto processor = processing::makePrepared (44100.0, 64, 2, defaults);
    const ProcessorInspector inspector{*processor};
    auto playHead = tempo (bpm);
    processor->setPlayHead (&playHead);

    Signal silence (2, std::vector<float> (64, 0.0f));
    processing::processRange (*processor, silence, 0, 64);
    // The target stays at 5512.5 and no ramp starts, so a length one float step away counts as
    // unchanged.
    EXPECT_EQ (inspector.sixteenthSmoothed().getTargetValue(), 5512.5f);
    EXPECT_FALSE (inspector.sixteenthSmoothed().isSmoothing());

    processor->setPlayHead (nullptr);
}

TEST (BlockSetUp, ParameterChangesRampOver50MillisecondsFromTheNextBlock)
{
    // All controls at zero, so the ramps start from 0 towards their new targets.
    auto processor = processing::makePrepared (48000.0, 512, 2, {0.0f, 0.0f, 0.0f, 0.0f});
    const ProcessorInspector inspector{*processor};
    Signal audio (2, std::vector<float> (512, 0.0f));

    processing::setPercent (*processor, "PUNCH", 100.0f);
    processing::setPercent (*processor, "TILT", -100.0f);
    // At 48 kHz, 50 ms is 2400 samples, one step each.
    processing::processRange (*processor, audio, 0, 240);

    // 2400 steps to the target: a tenth of the way after 240 samples, one step per sample.
    EXPECT_FLOAT_EQ (inspector.control (ProcessorInspector::punchAmount, 0), 1.0f / 2400.0f);
    EXPECT_NEAR (inspector.control (ProcessorInspector::punchAmount, 239), 0.1f, 1.0e-6);
    // Tilt a tenth of the way to -1 gives +0.9 dB on the low side: 10^(0.9/20) = 10^0.045.
    EXPECT_NEAR (inspector.control (ProcessorInspector::tiltLowGain, 239), std::pow (10.0f, 0.045f), 1.0e-5);
    // The targets hold the full new values: Punch 100 percent as 1, Tilt -100 percent as -1.
    EXPECT_EQ (inspector.punchSmoothed().getTargetValue(), 1.0f);
    EXPECT_EQ (inspector.tiltSmoothed().getTargetValue(), -1.0f);
}

TEST (BlockSetUp, ZeroSampleAndChannelFreeBlocksChangeNothing)
{
    const auto input = processing::drumLikeSignal (44100.0, 1.0, 2);

    // Reference: the same input in plain 300-sample blocks; 44100 samples make 147 of them.
    const auto expected = processing::processedByNewProcessor (input, 44100.0, 512, lively, {300});

    auto interrupted = processing::makePrepared (44100.0, 512, 2, lively);
    auto actual = input;
    juce::AudioBuffer<float> noChannels (0, 300);
    juce::MidiBuffer midi;
    for (int start = 0; start < (int)actual[0].size(); start += 300)
    {
        // Around each real block come empty ranges before and after, and a 300-sample buffer with
        // no channels; none of these may move any state.
        processing::processRange (*interrupted, actual, start, 0);
        interrupted->processBlock (noChannels, midi);
        processing::processRange (*interrupted, actual, start, std::min (300, (int)actual[0].size() - start));
        processing::processRange (*interrupted, actual, start, 0);
    }

    EXPECT_TRUE (testsupport::sameBits (actual, expected));
}

TEST (BlockSetUp, ABlockBeforeThePreparationPassesUntouchedAndLeavesNoTrace)
{
    const auto input = processing::drumLikeSignal (48000.0, 0.5, 2);

    // Never prepared: settings are applied, but processing must pass audio through, with bypass
    // too, and report no latency.
    MorvelianAudioProcessor early;
    processing::applySettings (early, lively);
    auto untouched = input;
    processing::processRange (early, untouched, 0, 1000);
    processing::processRange (early, untouched, 1000, 1000, processing::Bypass::on);
    EXPECT_TRUE (testsupport::sameBits (untouched, input));
    EXPECT_EQ (early.getLatencySamples(), 0);

    // After preparation the output must match a fresh processor's bit for bit, so the early blocks
    // left no state behind.
    early.prepareToPlay (48000.0, 512);
    auto afterPreparation = input;
    processing::processInBlocks (early, afterPreparation, {512});

    const auto expected = processing::processedByNewProcessor (input, 48000.0, 512, lively, {512});
    EXPECT_TRUE (testsupport::sameBits (afterPreparation, expected));
}

TEST (BlockSetUp, BlocksLongerThanPreparedWorkAndGrowTheControlBuffer)
{
    const auto input = processing::drumLikeSignal (44100.0, 1.0, 2);

    // Prepared for 64 samples but fed 1000-sample blocks; 44100 samples end with a 100-sample
    // block.
    auto small = processing::makePrepared (44100.0, 64, 2, lively);
    const ProcessorInspector inspector{*small};
    auto actual = input;
    processing::processRange (*small, actual, 0, 1000);
    // The control buffer has grown to the block's length.
    EXPECT_EQ (inspector.controlBuffer().getNumSamples(), 1000);
    for (int start = 1000; start < (int)actual[0].size(); start += 1000)
        processing::processRange (*small, actual, start, std::min (1000, (int)actual[0].size() - start));

    // Compared against a processor prepared for 1000 samples, so growing gives the same result as
    // preparing for that size.
    const auto expected = processing::processedByNewProcessor (input, 44100.0, 1000, lively, {1000});

    EXPECT_TRUE (testsupport::sameBits (actual, expected));
}

TEST (BlockSetUp, ChannelsBeyondTheSecondAreLeftAsTheyCame)
{
    const auto stereoInput = processing::drumLikeSignal (44100.0, 0.5, 2);

    const auto expected = processing::processedByNewProcessor (stereoInput, 44100.0, 512, lively, {512});

    // Constant 0.75 on channels 3 and 4 must come out unchanged, while the first two match a
    // stereo run.
    const std::vector<float> extra (stereoInput[0].size(), 0.75f);
    auto wide = processing::makePrepared (44100.0, 512, 2, lively);
    Signal fourChannels{stereoInput[0], stereoInput[1], extra, extra};
    processing::processInBlocks (*wide, fourChannels, {512});

    EXPECT_TRUE (testsupport::sameBits (Signal{fourChannels[0], fourChannels[1]}, expected));
    EXPECT_TRUE (testsupport::sameBits (fourChannels[2], extra));
    EXPECT_TRUE (testsupport::sameBits (fourChannels[3], extra));
}

} // namespace
