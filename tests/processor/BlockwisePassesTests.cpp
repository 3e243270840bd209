#include "processor/ProcessingTestSupport.h"
#include "support/ProcessorInspector.h"
#include "support/SameBits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// processBlock runs blockwise passes; the plain per-sample passes are the oracle they must match to the bit,
// in every output sample and every control value, whatever the settings, automation, tempo, bypass, block
// sizes, channel layout, sample rate and input.
namespace
{
using processing::Signal;

// Drums with silences (long enough for the followers to decay into the range that denormal flushing touches),
// a quiet passage for Squeeze, an overdriven one for the clippers, channels that differ, and now and then a
// NaN, an infinity or a burst too large for the chain's arithmetic.
Signal variedMaterial (double sampleRate, double seconds, int numChannels, juce::Random& random)
{
    auto signal = processing::drumLikeSignal (sampleRate, seconds, numChannels, 97.0 + random.nextInt (60),
                                              random.nextInt (1000));
    const auto at = [sampleRate] (double time) { return (size_t)(time * sampleRate); };
    const float hits[] = {std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::max(),
                          -1.0e30f,
                          3.0e38f};

    processing::shapeIntoPassages (signal, sampleRate, {0.5, 0.7, 1.2, 1.6, 3.4});

    for (auto& channel : signal)
        for (auto& sample : channel)
            if (random.nextInt (20000) == 0)
                sample = hits[random.nextInt ((int)std::size (hits))];

    // A burst of huge samples on every channel, which overflows inside the chain.
    for (auto& channel : signal)
        for (size_t i = at (0.3); i < at (0.3) + 8 && i < channel.size(); ++i)
            channel[i] = std::numeric_limits<float>::max();

    return signal;
}

struct Case
{
    double sampleRate;
    int numChannels; // of the bus layout
    int bufferChannels;
    int maximumBlockSize;
};

// The control channels of the last block of each processor, to the bit.
testing::AssertionResult sameControls (const ProcessorInspector& actual, const ProcessorInspector& expected,
                                       int numSamples)
{
    const auto result = testsupport::sameBits (actual.controlBuffer().getArrayOfReadPointers(),
                                               expected.controlBuffer().getArrayOfReadPointers(),
                                               ProcessorInspector::numControlChannels, (size_t)numSamples);
    if (!result)
        return testing::AssertionFailure() << "control " << result.message();
    return result;
}

TEST (BlockwisePasses, MatchThePlainPassesBitForBit)
{
    const Case cases[] = {
        {48000.0, 2, 2, 512}, {44100.0, 2, 2, 256}, {96000.0, 2, 3, 128},  {48000.0, 2, 1, 512},
        {48000.0, 1, 1, 512}, {44100.0, 1, 2, 64},  {96000.0, 1, 1, 1024},
    };
    static constexpr const char* ids[] = {"PUNCH", "DUST", "SQUEEZE", "TILT"};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message()
                      << c.sampleRate << " Hz, " << c.numChannels << " channel layout, " << c.bufferChannels
                      << " buffer channels, prepared for " << c.maximumBlockSize);
        juce::Random random ((juce::int64)c.sampleRate + c.numChannels * 7 + c.maximumBlockSize);

        // Plain throughout, blockwise throughout, and one that changes form at random between blocks.
        const processing::Settings start{random.nextFloat() * 100.0f, random.nextFloat() * 100.0f,
                                         random.nextFloat() * 100.0f, random.nextFloat() * 200.0f - 100.0f};
        std::unique_ptr<MorvelianAudioProcessor> processors[3];
        for (auto& p : processors)
            p = processing::makePrepared (c.sampleRate, c.maximumBlockSize, c.numChannels, start);
        auto& plain = *processors[0];
        auto& blockwise = *processors[1];
        auto& mixed = *processors[2];
        const ProcessorInspector plainInspector{plain}, blockwiseInspector{blockwise}, mixedInspector{mixed};
        plainInspector.useBlockwisePasses (false);
        ASSERT_TRUE (blockwiseInspector.usesBlockwisePasses());

        processing::FakePlayHead playHead;
        for (auto& p : processors)
            p->setPlayHead (&playHead);

        const auto input = variedMaterial (c.sampleRate, 4.0, c.bufferChannels, random);
        Signal outputs[3] = {input, input, input};
        const int total = (int)input[0].size();
        const int prepared = c.maximumBlockSize;

        auto bypass = processing::Bypass::off;
        for (int begin = 0, blockIndex = 0; begin < total; ++blockIndex)
        {
            // Automation: now and then a control moves, often to an end of its range or to 0.
            if (random.nextInt (3) == 0)
            {
                const int which = random.nextInt (4);
                const float lowest = which == 3 ? -100.0f : 0.0f;
                const float values[] = {0.0f, 100.0f, lowest,
                                        lowest + random.nextFloat() * (100.0f - lowest)};
                const float value = values[random.nextInt ((int)std::size (values))];
                for (auto& p : processors)
                    processing::setPercent (*p, ids[which], value);
            }

            // The transport: a tempo (inside or outside the limits, or not a number), none, or no position.
            if (blockIndex % 17 == 0)
            {
                const double tempos[] = {120.0, 60.0 + random.nextFloat() * 180.0, 10.0, 400.0,
                                         std::numeric_limits<double>::quiet_NaN()};
                const int kind = random.nextInt (4);
                playHead.kind = kind == 0   ? processing::FakePlayHead::Kind::positionWithoutTempo
                                : kind == 1 ? processing::FakePlayHead::Kind::noPosition
                                            : processing::FakePlayHead::Kind::tempo;
                playHead.bpm = tempos[random.nextInt ((int)std::size (tempos))];
            }

            // Now and then a fresh preparation, which clears the chain and continues the crackle.
            if (random.nextInt (150) == 0)
                for (auto& p : processors)
                    p->prepareToPlay (c.sampleRate, prepared);

            const int lengths[] = {0,
                                   1,
                                   2,
                                   3,
                                   47,
                                   48,
                                   49,
                                   255,
                                   256,
                                   257,
                                   prepared,
                                   prepared + 1,
                                   2 * prepared + 37,
                                   1 + random.nextInt (prepared + prepared / 2)};
            const int length = std::min (lengths[random.nextInt ((int)std::size (lengths))], total - begin);
            SCOPED_TRACE (testing::Message()
                          << "block " << blockIndex << " of " << length << " samples at " << begin);

            // The host's bypass now and then, for stretches of a few blocks.
            if (random.nextInt (8) == 0)
                bypass = bypass == processing::Bypass::on ? processing::Bypass::off : processing::Bypass::on;

            mixedInspector.useBlockwisePasses (random.nextBool());
            for (int p = 0; p < 3; ++p)
                processing::processRange (*processors[p], outputs[p], begin, length, bypass);

            ASSERT_TRUE (testsupport::sameBits (outputs[1], outputs[0], (size_t)begin, (size_t)length));
            ASSERT_TRUE (testsupport::sameBits (outputs[2], outputs[0], (size_t)begin, (size_t)length));
            ASSERT_TRUE (sameControls (blockwiseInspector, plainInspector, length));
            ASSERT_TRUE (sameControls (mixedInspector, plainInspector, length));

            begin += length;
        }

        for (auto& p : processors)
            p->setPlayHead (nullptr);
    }
}

} // namespace
