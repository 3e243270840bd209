#include "processor/SoftClip.h"

#include "processor/FloatBits.h"
#include "support/SameBits.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <math.h>
#include <vector>

namespace
{
constexpr float infinity = std::numeric_limits<float>::infinity();

// Single-precision tangent of glibc, evaluated at run time on values the compiler cannot fold.
float runtimeTanhf (float x)
{
    volatile float argument = x;
    return ::tanhf (argument);
}
} // namespace

TEST (SoftClip, GivesTheExactValuesOfItsCurve)
{
    struct Case
    {
        float x, threshold, knee, expected;
    };

    const float clippedThreeQuarters = ((runtimeTanhf ((0.75f - 0.5f) / 0.5f) * 0.5f) + 0.5f) * 1.0f;

    const Case cases[] = {
        {0.5f, 0.5f, 0.5f, 0.5f},   // exactly at the threshold: unchanged
        {-0.5f, 0.5f, 0.5f, -0.5f}, //
        {0.25f, 0.5f, 0.5f, 0.25f}, // below the threshold
        {-0.0f, 0.5f, 0.5f, -0.0f}, // the sign of zero survives
        {-0.0f, 0.0f, 0.5f, -0.0f}, // even with a zero threshold
        {0.0f, 0.0f, 0.5f, 0.0f},   //
        {0.75f, 0.5f, 0.5f, clippedThreeQuarters},
        {-0.75f, 0.5f, 0.5f, -clippedThreeQuarters},
        {infinity, 0.88f, 0.12f, 1.0f}, // threshold + knee, not beyond
        {-infinity, 0.88f, 0.12f, -1.0f},
        {100.0f, 0.88f, 0.12f, 1.0f},
        {2.0f, 0.5f, 0.0f, 0.5f}, // a zero knee clips hard
        {-2.0f, 0.5f, 0.0f, -0.5f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message()
                      << "softClip (" << c.x << ", " << c.threshold << ", " << c.knee << ")");
        EXPECT_EQ (floatBits (softClip (c.x, c.threshold, c.knee)), floatBits (c.expected));
    }

    EXPECT_NEAR (clippedThreeQuarters, 0.7310586f, 1.0e-6f);
}

TEST (SoftClip, PassesNaNThrough)
{
    const float quietNaN = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE (std::isnan (softClip (quietNaN, 0.5f, 0.5f)));
    EXPECT_TRUE (std::isnan (softClip (-quietNaN, 0.0f, 0.12f)));
}

TEST (SoftClip, IsOddMonotonicAndBoundedByThresholdPlusKnee)
{
    const float threshold = 0.6f;
    const float knee = 0.3f;
    float previous = -infinity;
    std::vector<float> negated, ofNegated;

    for (int i = -4000; i <= 4000; ++i)
    {
        const float x = (float)i * 0.001f;
        const float y = softClip (x, threshold, knee);
        SCOPED_TRACE (testing::Message() << "x = " << x);

        ASSERT_GE (y, previous);
        ASSERT_LE (std::fabs (y), threshold + knee);
        negated.push_back (-y);
        ofNegated.push_back (softClip (-x, threshold, knee));
        previous = y;
    }
    EXPECT_TRUE (testsupport::sameBits (ofNegated, negated)) << "sample i is x = (i - 4000) / 1000";

    // Slope 1 where it leaves the identity: no kink at the threshold.
    const float justAbove = threshold + 1.0e-3f;
    EXPECT_NEAR (softClip (justAbove, threshold, knee), justAbove, 1.0e-5f);
}

// The block form against softClip on each sample: runs of every length around the groups of four, in place
// and not, with values inside, at and beyond their thresholds, signed zeros, NaN and infinities.
TEST (SoftClip, BlockFormGivesSoftClipOfEachSample)
{
    juce::Random random (3);
    const float specials[] = {0.0f,
                              -0.0f,
                              0.5f,
                              -0.5f,
                              infinity,
                              -infinity,
                              std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::max()};

    for (int run = 0; run < 500; ++run)
    {
        const int length = random.nextInt (40);
        const float knee = random.nextBool() ? 0.5f : random.nextFloat();
        std::vector<float> x, threshold;
        for (int i = 0; i < length; ++i)
        {
            threshold.push_back (random.nextInt (4) == 0 ? 0.5f : random.nextFloat() * 1.5f);
            const bool special = random.nextInt (10) == 0;
            x.push_back (special ? specials[random.nextInt ((int)std::size (specials))]
                                 : (random.nextFloat() * 2.0f - 1.0f) * (random.nextBool() ? 0.4f : 2.0f));
        }

        std::vector<float> out (x.size());
        const bool inPlace = random.nextBool();
        if (inPlace)
            out = x;
        softClipBlock (inPlace ? out.data() : x.data(), threshold.data(), knee, out.data(), length);

        std::vector<float> expected;
        for (int i = 0; i < length; ++i)
            expected.push_back (softClip (x[(size_t)i], threshold[(size_t)i], knee));
        ASSERT_TRUE (testsupport::sameBits (out, expected)) << "run " << run << (inPlace ? ", in place" : "");
    }
}
