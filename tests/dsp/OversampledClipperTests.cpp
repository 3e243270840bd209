/*
 * Tests a two-channel soft clipper whose output at each call lags its input by 48 calls. It is
 * built from a 48-tap halfband coefficient table applied twice: once to gather the odd phase
 * before clipping, and once to sum the clipped odd values. The helpers build impulses, noise and
 * sines. `directForm` is a ring-free model that the clipper must match bit for bit. Each test
 * makes its own clippers. A clipper keeps per-channel history between `processSample` calls, so
 * results depend on the order of calls within a channel.
 */
#include "processor/OversampledClipper.h"
#include "processor/SoftClip.h"

#include "processor/FloatBits.h"
#include "support/OversampledClipperInspector.h"
#include "support/SameBits.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
// The impulse response peaks here and is symmetric about this delay, as the impulse test checks.
constexpr int latency = 48;
constexpr int impulseResponseLength = 96; // delays 0..95
// Lies above every amplitude fed with it, so values stay in the linear region named in the
// non-finite cases.
constexpr float unreachedThreshold = 10.0f;
constexpr float knee = 0.5f;
const float quietNaN = std::numeric_limits<float>::quiet_NaN();

// The clipper's history persists, so a second call on the same clipper continues the signal rather
// than restarting it.
std::vector<float> runChannel (OversampledClipper& clipper, int channel, const std::vector<float>& input,
                               float threshold)
{
    std::vector<float> output;
    for (float x : input)
        output.push_back (clipper.processSample (channel, x, threshold, knee));
    return output;
}

// `length` must be at least 1, since element 0 is written unconditionally.
std::vector<float> impulse (float amplitude, size_t length)
{
    std::vector<float> signal (length, 0.0f);
    signal[0] = amplitude;
    return signal;
}

// Maps `nextFloat`'s [0, 1) onto [-peak, peak), drawing from the caller's generator so seeded runs
// repeat.
std::vector<float> randomSignal (juce::Random& random, size_t length, float peak)
{
    std::vector<float> signal;
    for (size_t i = 0; i < length; ++i)
        signal.push_back ((random.nextFloat() * 2.0f - 1.0f) * peak);
    return signal;
}

// Phase is computed from `(float)i`, which stays exact for the lengths used here (at most 700).
std::vector<float> sine (size_t length, float amplitude, float cyclesPerSample)
{
    std::vector<float> signal;
    for (size_t i = 0; i < length; ++i)
        signal.push_back (amplitude *
                          std::sin (juce::MathConstants<float>::twoPi * cyclesPerSample * (float)i));
    return signal;
}

// The stage written straight from its input-output relation, without rings: each clipped value uses the
// threshold of the call that produced it, and both sums run in the fixed order.
std::vector<float> directForm (const std::vector<float>& x, const std::vector<float>& threshold)
{
    const auto& c = halfbandCoefficients;
    // Negative times read as zero, modelling the zeroed history of a new clipper.
    const auto in = [&x] (long n) { return n < 0 ? 0.0f : x[(size_t)n]; };

    // The odd-phase value formed at call `call`: a 48-tap sum over inputs `call` back to `call -
    // 47`, clipped with that call's threshold.
    const auto clippedOdd = [&] (long call)
    {
        if (call < 0)
            return 0.0f;

        float odd = 0.0f;
        // Accumulates from j = 0 upward with explicit left-to-right additions, because float
        // addition is not associative and a different order would break bit equality.
        for (long j = 0; j < 48; ++j)
            odd = odd + c[(size_t)j] * in (call - j);
        return softClip (odd, threshold[(size_t)call], knee);
    };

    std::vector<float> output;
    for (long n = 0; n < (long)x.size(); ++n)
    {
        // The even path is the input delayed 48 calls, but clipped with the threshold of call n -
        // 24. Before call 24 it contributes nothing.
        float sum = n >= 24 ? softClip (in (n - 48), threshold[(size_t)(n - 24)], knee) : 0.0f;
        for (long k = 0; k < 48; ++k)
            sum = sum + c[(size_t)k] * clippedOdd (n - 1 - k);
        // For an impulse of amplitude A at call 0, output 48 is 0.5·A·(1 + Σ c[k]·c[47−k]) and
        // output 47 is 0.5·A·Σ c[k]·c[46−k]. The last nonzero output is n = 95, reached through k
        // = 47 and j = 47.
        output.push_back (0.5f * sum);
    }
    return output;
}

// Zeroth-order modified Bessel function of the first kind, by its power series.
double besselI0 (double x)
{
    // The series terms satisfy term_k = term_{k−1}·(x/2k)². Summing stops once a term falls below
    // 1e-21 of the running sum; for x = 0 one step adds a zero term and returns 1.
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; term > 1.0e-21 * sum; ++k)
    {
        const double ratio = x / (2.0 * k);
        term *= ratio * ratio;
        sum += term;
    }
    return sum;
}
} // namespace

TEST (HalfbandCoefficients, AreTheNormalisedOddTapsOfAKaiserWindowedHalfbandLowpass)
{
    // The window spans offsets ±48, so the odd offsets ±47 used here get small but nonzero
    // weights.
    constexpr double beta = 9.0;
    constexpr double halfWidth = 48.0;
    const double pi = juce::MathConstants<double>::pi;

    // Only odd offsets reach this lambda; offset 0 would divide by zero. Because the window is
    // even and sin(πm/2)/(πm) is even in m, `tap(-m)` equals `tap(m)`, making the table symmetric.
    const auto tap = [&] (int offset)
    {
        const double m = offset;
        const double window =
            besselI0 (beta * std::sqrt (1.0 - (m / halfWidth) * (m / halfWidth))) / besselI0 (beta);
        return std::sin (pi * m / 2.0) / (pi * m) * window;
    };

    // Starts at 0.5, the centre tap (the limit of sin(πm/2)/(πm) at 0 times a window of 1), so
    // `total` is the whole filter's DC gain.
    double total = 0.5;
    for (int offset = -47; offset <= 47; offset += 2)
        total += tap (offset);

    // Confirms the double-precision design before its rounded taps are compared bit for bit.
    EXPECT_NEAR (total, 0.999995049, 1.0e-9);

    std::vector<float> regenerated;
    for (int k = 0; k < 48; ++k)
        regenerated.push_back ((float)(2.0 * tap (47 - 2 * k) / total));
    EXPECT_TRUE (testsupport::sameBits (halfbandCoefficients.data(), regenerated.data(), regenerated.size()))
        << "sample k is the coefficient c[k]";
}

TEST (OversampledClipper, FirstOutputAfterResetIsZeroWhateverTheInput)
{
    // Even infinite, NaN or huge inputs must give +0 exactly, since the first output reads only
    // zeroed history.
    const float inputs[] = {1.0f, -0.7f, 1.0e30f, std::numeric_limits<float>::infinity(), quietNaN};

    for (float input : inputs)
    {
        SCOPED_TRACE (testing::Message() << "input " << input);

        OversampledClipper fresh;
        EXPECT_EQ (floatBits (fresh.processSample (0, input, 0.5f, knee)), floatBits (0.0f));

        OversampledClipper used;
        for (float x : sine (300, 0.9f, 0.01f))
            used.processSample (1, x, 0.5f, knee);
        // After 300 calls on channel 1, `reset` must bring back the same zeroed state a new
        // clipper has.
        used.reset();
        EXPECT_EQ (floatBits (used.processSample (1, input, 0.5f, knee)), floatBits (0.0f));
    }
}

TEST (OversampledClipper, ImpulseResponseIsSymmetricAboutTheLatencyAndEndsAfter95Calls)
{
    for (float amplitude : {1.0f, -0.3f, 4.0f})
    {
        SCOPED_TRACE (testing::Message() << "amplitude " << amplitude);

        OversampledClipper clipper;
        const auto response = runChannel (clipper, 0, impulse (amplitude, 400), unreachedThreshold);

        EXPECT_EQ (response[0], 0.0f);
        for (int call = 1; call < impulseResponseLength; ++call)
            ASSERT_NE (response[(size_t)call], 0.0f) << "call " << call;
        // Every call from 96 on must be bit-identical to silence, so no residue outlives the
        // 95-call span.
        const std::vector<float> silence (response.size() - impulseResponseLength, 0.0f);
        EXPECT_TRUE (testsupport::sameBits (response.data() + impulseResponseLength, silence.data(),
                                            silence.size(), impulseResponseLength));

        // Symmetry is only checked to a relative 1e-8, because mirrored outputs sum the same
        // products in different orders.
        for (int d = 1; d < latency; ++d)
            EXPECT_NEAR (response[(size_t)(latency + d)], response[(size_t)(latency - d)],
                         1.0e-8f * std::fabs (amplitude))
                << "delay 48 +/- " << d;

        // Output 48 is 0.5·A·(1 + Σ c[k]·c[47−k]) and its neighbours are the 47 = 46 + 1 case
        // traced in the direct form. Both scale linearly with A, so the tolerances scale with |A|.
        EXPECT_NEAR (response[latency], 0.978053f * amplitude, 1.0e-6f * std::fabs (amplitude));
        EXPECT_NEAR (response[latency - 1], 0.0218257f * amplitude, 1.0e-7f * std::fabs (amplitude));
        EXPECT_NEAR (response[latency + 1], 0.0218257f * amplitude, 1.0e-7f * std::fabs (amplitude));
    }
}

TEST (OversampledClipper, SettlesToTheDcGainOnceItsRingsAreFull)
{
    for (float level : {0.25f, -0.8f})
    {
        SCOPED_TRACE (testing::Message() << "level " << level);

        OversampledClipper clipper;
        const auto output = runChannel (clipper, 1, std::vector<float> (300, level), 1.0f);

        // Call 95 is the first whose odd values all come from full 48-input windows, so from there
        // the output of constant input is fixed to the bit.
        const std::vector<float> settled (output.size() - 95, output[95]);
        EXPECT_TRUE (testsupport::sameBits (output.data() + 95, settled.data(), settled.size(), 95));
        // The DC gain is 0.5·(1 + (Σc)²). With Σc about 0.999995 this gives about 0.999995, for
        // positive and negative levels alike.
        EXPECT_NEAR (output[95] / level, 0.999995f, 5.0e-7f);
    }
}

TEST (OversampledClipper, MatchesItsDirectFormToTheBit)
{
    // A fixed seed makes input and thresholds repeat between runs.
    juce::Random random (2024);
    const auto input = randomSignal (random, 1500, 2.0f);

    std::vector<float> threshold;
    // A new threshold in [0.3, 1.2) on every call exercises the per-call threshold that each
    // clipped value must keep.
    for (size_t i = 0; i < input.size(); ++i)
        threshold.push_back (0.3f + random.nextFloat() * 0.9f);

    OversampledClipper clipper;
    std::vector<float> output;
    for (size_t i = 0; i < input.size(); ++i)
        output.push_back (clipper.processSample (0, input[i], threshold[i], knee));

    EXPECT_TRUE (testsupport::sameBits (output, directForm (input, threshold)));
}

TEST (OversampledClipper, NonFiniteInputReachesExactlyTheNext95Outputs)
{
    constexpr int hitCall = 150;
    const float infinity = std::numeric_limits<float>::infinity();

    struct Case
    {
        float hit;
        float threshold;
        bool poisons;
    };

    const Case cases[] = {
        {quietNaN, unreachedThreshold, true}, // linear region
        {quietNaN, 0.3f, true},               // every value clipped
        {infinity, 0.5f, false},              // a lone infinity is clipped to threshold + knee
        {-infinity, 0.5f, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "input " << c.hit << " with threshold " << c.threshold);

        auto input = sine (400, 0.9f, 0.013f);
        input[hitCall] = c.hit;

        OversampledClipper clipper;
        const auto output = runChannel (clipper, 0, input, c.threshold);

        for (int call = 0; call < (int)output.size(); ++call)
        {
            // A non-finite input at call h enters odd values of calls h to h + 47, plus the even
            // path at h + 48. These reach outputs h + 1 through h + 95.
            const bool inWindow = call > hitCall && call <= hitCall + 95;
            // A NaN must appear exactly inside that window whenever it poisons, and nowhere else.
            ASSERT_EQ (std::isnan (output[(size_t)call]), c.poisons && inWindow) << "call " << call;
            // Outside the window, and for clipped infinities everywhere, every output must be
            // finite.
            if (!(c.poisons && inWindow))
                ASSERT_TRUE (std::isfinite (output[(size_t)call])) << "call " << call;
        }
    }
}

TEST (OversampledClipper, InterleavedChannelsEqualEachChannelRunAlone)
{
    juce::Random random (77);
    const auto left = randomSignal (random, 700, 1.6f);
    const auto right = sine (700, 1.2f, 0.021f);

    // The channels take turns at random, sometimes several calls in a row each.
    OversampledClipper interleaved;
    std::vector<float> leftOut, rightOut;
    while (leftOut.size() < left.size() || rightOut.size() < right.size())
    {
        // Left runs whenever right is finished, otherwise it runs on a coin toss while it still
        // has input; the loop ends when both are done.
        const bool leftsTurn =
            rightOut.size() == right.size() || (leftOut.size() < left.size() && random.nextBool());
        if (leftsTurn)
            leftOut.push_back (interleaved.processSample (0, left[leftOut.size()], 0.6f, knee));
        else
            rightOut.push_back (interleaved.processSample (1, right[rightOut.size()], 0.7f, knee));
    }

    OversampledClipper leftAlone, rightAlone;
    // Equality with the single-channel runs shows that neither channel's calls disturb the other's
    // history.
    EXPECT_TRUE (testsupport::sameBits (leftOut, runChannel (leftAlone, 0, left, 0.6f)));
    EXPECT_TRUE (testsupport::sameBits (rightOut, runChannel (rightAlone, 1, right, 0.7f)));
}

TEST (OversampledClipper, ClampsChannelNumbersOutsideZeroToOne)
{
    struct Case
    {
        int channel, actsAs;
    };

    // Negative channels act as 0 and channels above 1 act as 1, including the integer extremes.
    const Case cases[] = {{-1, 0}, {INT_MIN, 0}, {2, 1}, {5, 1}, {INT_MAX, 1}};
    const auto input = sine (300, 1.3f, 0.017f);
    const auto other = sine (300, 0.4f, 0.003f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "channel " << c.channel);

        // Calls alternate between the clamped channel and the other one, on both clippers alike.
        OversampledClipper outOfRange, reference;
        const int untouched = 1 - c.actsAs;
        std::vector<float> clamped, asIfInRange, untouchedOut, untouchedExpected;
        for (size_t i = 0; i < input.size(); ++i)
        {
            clamped.push_back (outOfRange.processSample (c.channel, input[i], 0.5f, knee));
            asIfInRange.push_back (reference.processSample (c.actsAs, input[i], 0.5f, knee));
            // Feeding the other channel between calls checks that a clamped channel writes only
            // into the channel it clamps to.
            untouchedOut.push_back (outOfRange.processSample (untouched, other[i], 0.5f, knee));
            untouchedExpected.push_back (reference.processSample (untouched, other[i], 0.5f, knee));
        }
        EXPECT_TRUE (testsupport::sameBits (clamped, asIfInRange));
        EXPECT_TRUE (testsupport::sameBits (untouchedOut, untouchedExpected));
    }
}

TEST (OversampledClipper, ThresholdStepIsWhollyInForceAfter48Calls)
{
    // The odd values stored at calls n - 1 and n, which reach the outputs of calls n + 47 and n + 1 through
    // the smallest taps, lie near the sine's peak, and the step is large, so that their change shows.
    constexpr int stepCall = 228;
    // The large step from 2.0 to 0.1 makes a change in even one clipped odd value visible.
    const float before = 2.0f;
    const float after = 0.1f;
    const auto input = sine (500, 1.4f, 0.011f);

    OversampledClipper steppedClipper, alwaysBefore, alwaysAfter;
    std::vector<float> stepped, beforeOut, afterOut;
    for (int i = 0; i < (int)input.size(); ++i)
    {
        const float x = input[(size_t)i];
        stepped.push_back (steppedClipper.processSample (0, x, i < stepCall ? before : after, knee));
        beforeOut.push_back (alwaysBefore.processSample (0, x, before, knee));
        afterOut.push_back (alwaysAfter.processSample (0, x, after, knee));
    }

    // Outputs 0 through stepCall use only thresholds from calls before the step (n − 24 and n − 1
    // to n − 48), so they match the unstepped run.
    EXPECT_TRUE (testsupport::sameBits (stepped.data(), beforeOut.data(), stepCall + 1));

    // Calls n + 1 to n + 47 mix values clipped both ways.
    EXPECT_NE (stepped[stepCall + 1], beforeOut[stepCall + 1]);
    // At stepCall + 47, the k = 47 term still uses the odd value clipped at call stepCall − 1 with
    // the old threshold.
    EXPECT_NE (stepped[stepCall + latency - 1], afterOut[stepCall + latency - 1]);

    // From stepCall + 48 on, the even path's n − 24 and every odd call n − 1 to n − 48 lie at or
    // after the step.
    constexpr size_t inForce = stepCall + latency;
    EXPECT_TRUE (testsupport::sameBits (stepped.data() + inForce, afterOut.data() + inForce,
                                        stepped.size() - inForce, inForce));
}

// The block form against single calls, on two clippers fed the same runs: outputs and every ring and position
// afterwards must match to the bit. Runs vary in channel (out-of-range ones too), length (0 to several
// chunks), knee and thresholds, and some runs on the block clipper are single calls, so both forms mix. Both
// vector widths are tried, the wider one where the processor has it.
// Non-finite hits come in two passes, NaN in one and infinities in the other: within one 48-tap sum a NaN
// input and an infinity that cancels another would meet as two NaNs, whose sign depends on operand order.
TEST (OversampledClipper, BlockFormMatchesSingleCallsToTheBitAndLeavesTheSameRings)
{
    const float infinity = std::numeric_limits<float>::infinity();
    const float largest = std::numeric_limits<float>::max();

    for (const bool eightLanes : {false, true})
    {
        // The eight-lane case is skipped where the processor lacks it.
        if (eightLanes && !OversampledClipperInspector::processorHasEightLanes())
            continue;

        for (const bool withNaN : {true, false})
        {
            SCOPED_TRACE (testing::Message() << (eightLanes ? "eight" : "four") << " lanes, "
                                             << (withNaN ? "NaN hits" : "infinite and huge hits"));
            // Each pass gets its own fixed seed, so a failing run repeats exactly.
            juce::Random random (withNaN ? 31 : 32);
            OversampledClipper single, blockwise;
            const OversampledClipperInspector inspector{blockwise};
            inspector.useEightLanes (eightLanes);

            for (int run = 0; run < 300; ++run)
            {
                // `nextInt` with a range gives -1 through 2, so channel -1 exercises the clamping
                // as well.
                const int channel = random.nextInt ({-1, 3});
                // The lengths include 0 and values on both sides of 48, 64 and 128, plus one
                // random length below 700.
                const int lengths[] = {0, 1, 2, 47, 48, 49, 64, 128, 129, random.nextInt (700)};
                const int length = lengths[random.nextInt ((int)std::size (lengths))];
                const float knees[] = {knee, 0.12f, 0.01f + random.nextFloat()};
                const float runKnee = knees[random.nextInt ((int)std::size (knees))];
                const float peaks[] = {0.1f, 1.0f, 4.0f};
                const float peak = peaks[random.nextInt ((int)std::size (peaks))];
                SCOPED_TRACE (testing::Message()
                              << "run " << run << ", channel " << channel << ", length " << length);

                std::vector<float> input = randomSignal (random, (size_t)length, peak);
                std::vector<float> threshold;
                const float steady = random.nextFloat() * 1.2f;
                for (int i = 0; i < length; ++i)
                    threshold.push_back (random.nextInt (3) == 0 ? steady : random.nextFloat() * 1.5f);

                const float hits[] = {infinity, -infinity, largest, -largest};
                // Roughly one input in 400 is replaced by a hit, drawn from NaN or the infinity
                // and largest-finite set depending on the pass.
                for (auto& x : input)
                    if (random.nextInt (400) == 0)
                        x = withNaN ? quietNaN : hits[random.nextInt ((int)std::size (hits))];

                std::vector<float> expected;
                for (int i = 0; i < length; ++i)
                    expected.push_back (
                        single.processSample (channel, input[(size_t)i], threshold[(size_t)i], runKnee));

                std::vector<float> actual (input.size());
                // The block clipper is driven with separate buffers, in place with output aliasing
                // input, or by single calls, so the forms interleave across runs.
                switch (random.nextInt (3))
                {
                    case 0:
                        blockwise.processBlock (channel, input.data(), threshold.data(), runKnee,
                                                actual.data(), length);
                        break;
                    case 1: // in place
                        actual = input;
                        blockwise.processBlock (channel, actual.data(), threshold.data(), runKnee,
                                                actual.data(), length);
                        break;
                    default:
                        for (int i = 0; i < length; ++i)
                            actual[(size_t)i] = blockwise.processSample (channel, input[(size_t)i],
                                                                         threshold[(size_t)i], runKnee);
                        break;
                }

                // `ASSERT` stops at the first mismatch, since later runs continue from the
                // diverged state.
                ASSERT_TRUE (testsupport::sameBits (actual, expected));
                // Rings and positions must also match, so that the next run starts both clippers
                // from equal state.
                ASSERT_TRUE (inspector.sameRingsAs (single));
            }
        }
    }
}
