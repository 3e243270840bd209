#include "processor/ProcessingTestSupport.h"
#include "support/SameBits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// A host's bypass keeps the reported latency: a bypassed block gives its input 48 samples late, out of the
// dry path's history, while the chain runs on underneath so that it resumes exactly where it would have been.
namespace
{
using processing::Bypass;
using processing::lively;
using processing::Signal;

constexpr int latency = 48;

// The input as the bypassed output must give it at sample i: 48 samples late, silence before the first
// sample and where the input was not a finite number.
float delayedInput (const std::vector<float>& input, size_t i)
{
    if (i < (size_t)latency)
        return 0.0f;
    const float sample = input[i - (size_t)latency];
    return std::isfinite (sample) ? sample : 0.0f;
}

TEST (Bypass, BypassedThroughoutGivesTheInputDelayedBy48Samples)
{
    for (const int numChannels : {1, 2})
    {
        SCOPED_TRACE (testing::Message() << numChannels << " channels");
        auto processor = processing::makePrepared (48000.0, 512, numChannels, lively);

        auto input = processing::drumLikeSignal (48000.0, 1.0, numChannels);
        input[0][5000] = std::numeric_limits<float>::quiet_NaN();
        input[0][5001] = -std::numeric_limits<float>::infinity();

        // Odd sizes, an empty block, and one longer than the prepared maximum.
        const std::vector<int> sizes{512, 100, 37, 0, 256, 1500, 1};
        auto output = input;
        for (int start = 0, b = 0; start < (int)output[0].size(); ++b)
        {
            const int length = std::min (sizes[(size_t)b % sizes.size()], (int)output[0].size() - start);
            processing::processRange (*processor, output, start, length, Bypass::on);
            start += length;
        }

        Signal expected = input;
        for (size_t c = 0; c < input.size(); ++c)
            for (size_t i = 0; i < input[c].size(); ++i)
                expected[c][i] = delayedInput (input[c], i);

        EXPECT_TRUE (testsupport::sameBits (output, expected));
        EXPECT_EQ (processor->getLatencySamples(), latency);
    }
}

TEST (Bypass, SwitchedOnAndOffMidStreamTheChainResumesWhereAnUninterruptedOneIs)
{
    // Per block: bypassed or not. Stretches of one and of several blocks, switched at odd block sizes.
    const bool bypassed[] = {false, false, true, false, true,  true,  true, false, false, true,
                             false, true,  true, false, false, false, true, false, true,  true};
    const std::vector<int> sizes{512, 100, 37, 256};

    for (const int numChannels : {1, 2})
    {
        SCOPED_TRACE (testing::Message() << numChannels << " channels");
        auto switched = processing::makePrepared (44100.0, 512, numChannels, lively);
        auto uninterrupted = processing::makePrepared (44100.0, 512, numChannels, lively);
        auto playHead = processing::FakePlayHead::withTempo (126.0);
        switched->setPlayHead (&playHead);
        uninterrupted->setPlayHead (&playHead);

        const auto input = processing::drumLikeSignal (44100.0, 3.0, numChannels, 126.0, 5);
        auto output = input;
        auto reference = input;
        std::vector<bool> heardDry (input[0].size(), false);

        for (int start = 0, b = 0; start < (int)input[0].size(); ++b)
        {
            // Automation and a tempo change reach both alike, bypassed or not.
            if (b % 7 == 3)
            {
                processing::setPercent (*switched, "DUST", (float)(b * 9 % 100));
                processing::setPercent (*uninterrupted, "DUST", (float)(b * 9 % 100));
            }
            if (b == 11)
                playHead.bpm = 90.0;

            const int length = std::min (sizes[(size_t)b % sizes.size()], (int)input[0].size() - start);
            const auto bypass = bypassed[(size_t)b % std::size (bypassed)] ? Bypass::on : Bypass::off;
            processing::processRange (*switched, output, start, length, bypass);
            processing::processRange (*uninterrupted, reference, start, length);

            std::fill (heardDry.begin() + start, heardDry.begin() + start + length, bypass == Bypass::on);
            start += length;
        }

        auto expected = reference;
        for (size_t c = 0; c < input.size(); ++c)
            for (size_t i = 0; i < input[c].size(); ++i)
                if (heardDry[i])
                    expected[c][i] = delayedInput (input[c], i);

        EXPECT_TRUE (testsupport::sameBits (output, expected));

        switched->setPlayHead (nullptr);
        uninterrupted->setPlayHead (nullptr);
    }
}

} // namespace
