#pragma once

#include "processor/FloatBits.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// Audio compared to the bit. A failure names the first sample whose bits differ, with both values, so that
// ASSERT_TRUE (sameBits (...)) inside a loop stops at the first difference with one message that says where.
namespace testsupport
{
// Channels of samples, as the tests hold audio.
using Channels = std::vector<std::vector<float>>;

// The value and its bits, which tell -0 from +0 and one NaN from another.
inline std::string describeBits (float value)
{
    char text[48];
    std::snprintf (text, sizeof (text), "%.9g (0x%08x)", (double)value, (unsigned)floatBits (value));
    return text;
}

// Samples [0, length) of both runs; the first sample is reported as number firstIndex.
inline testing::AssertionResult sameBits (const float* actual, const float* expected, size_t length,
                                          size_t firstIndex = 0)
{
    for (size_t i = 0; i < length; ++i)
        if (floatBits (actual[i]) != floatBits (expected[i]))
            return testing::AssertionFailure()
                   << "sample " << firstIndex + i << ": " << describeBits (actual[i]) << " instead of "
                   << describeBits (expected[i]);
    return testing::AssertionSuccess();
}

// Samples [0, length) of each channel, given as arrays of channel pointers (an AudioBuffer's, for one).
inline testing::AssertionResult sameBits (const float* const* actual, const float* const* expected,
                                          size_t numChannels, size_t length, size_t firstIndex = 0)
{
    for (size_t c = 0; c < numChannels; ++c)
        if (const auto result = sameBits (actual[c], expected[c], length, firstIndex); !result)
            return testing::AssertionFailure() << "channel " << c << ", " << result.message();
    return testing::AssertionSuccess();
}

inline testing::AssertionResult sameBits (const std::vector<float>& actual,
                                          const std::vector<float>& expected)
{
    if (actual.size() != expected.size())
        return testing::AssertionFailure() << actual.size() << " samples instead of " << expected.size();
    return sameBits (actual.data(), expected.data(), actual.size());
}

inline testing::AssertionResult sameBits (const Channels& actual, const Channels& expected)
{
    if (actual.size() != expected.size())
        return testing::AssertionFailure() << actual.size() << " channels instead of " << expected.size();

    for (size_t c = 0; c < actual.size(); ++c)
        if (const auto result = sameBits (actual[c], expected[c]); !result)
            return testing::AssertionFailure() << "channel " << c << ", " << result.message();
    return testing::AssertionSuccess();
}

// Samples [begin, begin + length) of every channel, as one block of a longer signal.
inline testing::AssertionResult sameBits (const Channels& actual, const Channels& expected, size_t begin,
                                          size_t length)
{
    if (actual.size() != expected.size())
        return testing::AssertionFailure() << actual.size() << " channels instead of " << expected.size();

    for (size_t c = 0; c < actual.size(); ++c)
    {
        if (actual[c].size() < begin + length || expected[c].size() < begin + length)
            return testing::AssertionFailure() << "channel " << c << " ends before sample " << begin + length;
        if (const auto result =
                sameBits (actual[c].data() + begin, expected[c].data() + begin, length, begin);
            !result)
            return testing::AssertionFailure() << "channel " << c << ", " << result.message();
    }
    return testing::AssertionSuccess();
}
} // namespace testsupport
