/*
 * Checks the Dust generator against plain restatements of its arithmetic, mostly to the bit. It
 * covers the coefficients and line lengths that prepare derives from the rate, what prepare and
 * clearSignalState reset and keep, the peak holds, the gate ramp and the tail follower, the delay
 * line's interpolated read, and the crackle's random draws, impulses and filter chain.
 * DustGeneratorInspector reads, and in places writes, the generator's private state. A
 * juce::Random started from the same seed is stepped alongside to count how many draws each call
 * took. The last tests run the block forms against single calls and require the same outputs and
 * the same full state after every run.
 */
#include "processor/DustGenerator.h"

#include "processor/FloatBits.h"
#include "support/DustGeneratorInspector.h"
#include "support/SameBits.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <math.h>
#include <string>
#include <vector>

namespace
{
// The seed a generator's random sequence starts from; the draw-count test asserts that a fresh
// generator stands at this same state before its first call.
constexpr std::int64_t seed = 0x4D4F5256;
const float quietNaN = std::numeric_limits<float>::quiet_NaN();
const float infinity = std::numeric_limits<float>::infinity();

// A float the compiler cannot fold, so that glibc's single-precision functions run as in the plug-in.
float atRunTime (float value)
{
    // Reading through a volatile keeps the compiler from evaluating expf at build time, where the
    // result could differ in the last bit from the library's run-time result and break the bitwise
    // comparisons.
    volatile float hidden = value;
    return hidden;
}

// The per-sample factor of a one-pole decay with the given time constant; at 44100 Hz and 0.0008 s
// that is exp(-1 / 35.28) ≈ 0.972053, the short decay in the table below.
float decayPerSample (float fs, float seconds)
{
    return ::expf (-1.0f / (atRunTime (fs) * seconds));
}

// Steps `reference` until it stands where `target` stands; returns the number of draws (-1 past eight) and
// keeps the draws taken.
int drawsUntilSameState (juce::Random& reference, const juce::Random& target, std::vector<float>& draws)
{
    // Each pass checks before it draws, so a call that took k draws returns k for k up to eight,
    // zero means no draw was taken, and -1 means the two states did not meet within eight draws.
    draws.clear();
    for (int count = 0; count <= 8; ++count)
    {
        if (reference.getSeed() == target.getSeed())
            return count;
        draws.push_back (reference.nextFloat());
    }
    return -1;
}

// Bursts that rise at once and decay for 2500 samples without falling below the gate threshold, so the
// written tail values vary from sample to sample.
float burst (int n)
{
    // Each burst restarts every 2500 samples and the sign flips on every sample, so the peak
    // detectors, which go by magnitude, see a smooth decay while the signal itself alternates.
    const int age = n % 2500;
    const float sign = n % 2 == 0 ? 1.0f : -1.0f;
    return sign * 0.8f * std::exp (-(float)age / 300.0f);
}
} // namespace

TEST (DustGenerator, PrepareDerivesCoefficientsAndLengthsFromTheRate)
{
    struct Case
    {
        double rate;
        float lowpass, highpass, shortDecay, longDecay, fastPeakDecay, slowPeakDecay, gateRampStep;
        std::int32_t gateHold, peakHold;
        float tailAttack, tailRelease;
        size_t delayLineLength;
    };

    // Expected values at two rates, to about six decimals; the delay line holds two slots more
    // than one second of samples, and the bitwise checks further down restate how each coefficient
    // is formed.
    const Case cases[] = {
        {44100.0, 0.473309f, 0.180832f, 0.972053f, 0.998112f, 0.999244f, 0.999811f, 0.0151172f, 221, 1103,
         0.999093f, 0.999838f, 44102},
        {48000.0, 0.445145f, 0.167448f, 0.974294f, 0.998265f, 0.999306f, 0.999826f, 0.0138889f, 240, 1200,
         0.999167f, 0.999851f, 48002},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz");
        DustGenerator generator;
        generator.prepare (c.rate);
        const DustGeneratorInspector inspect{generator};

        EXPECT_NEAR (inspect.lowpassCoeff(), c.lowpass, 1.0e-6f);
        EXPECT_NEAR (inspect.highpassCoeff(), c.highpass, 1.0e-6f);
        EXPECT_NEAR (inspect.shortDecayCoeff(), c.shortDecay, 1.0e-6f);
        EXPECT_NEAR (inspect.longDecayCoeff(), c.longDecay, 1.0e-6f);
        EXPECT_NEAR (inspect.fastPeakDecay(), c.fastPeakDecay, 1.0e-6f);
        EXPECT_NEAR (inspect.slowPeakDecay(), c.slowPeakDecay, 1.0e-6f);
        EXPECT_NEAR (inspect.gateRampStep(), c.gateRampStep, 1.0e-7f);
        EXPECT_NEAR (inspect.tailAttackCoeff(), c.tailAttack, 1.0e-6f);
        EXPECT_NEAR (inspect.tailReleaseCoeff(), c.tailRelease, 1.0e-6f);
        EXPECT_EQ (inspect.gateHoldSamples(), c.gateHold);
        EXPECT_EQ (inspect.peakHoldSamples(), c.peakHold);
        EXPECT_EQ (inspect.tailDelayBuffer().size(), c.delayLineLength);
        EXPECT_EQ (inspect.sampleRate(), (float)c.rate);
        // A fresh preparation leaves the tail delay at zero and both channels' crackle decay at
        // the short coefficient.
        EXPECT_EQ (inspect.tailDelaySamples(), 0.0f);
        EXPECT_EQ (inspect.crackleDecay (0), inspect.shortDecayCoeff());
        EXPECT_EQ (inspect.crackleDecay (1), inspect.shortDecayCoeff());

        // To the bit: single precision throughout, fs x T formed before -1 is divided by it.
        const auto fs = (float)c.rate;
        EXPECT_EQ (floatBits (inspect.lowpassCoeff()),
                   floatBits (1.0f - ::expf (-28274.334f / atRunTime (fs))));
        EXPECT_EQ (floatBits (inspect.highpassCoeff()),
                   floatBits (1.0f - ::expf (-8796.46f / atRunTime (fs))));
        EXPECT_EQ (floatBits (inspect.shortDecayCoeff()), floatBits (decayPerSample (fs, 0.0008f)));
        EXPECT_EQ (floatBits (inspect.longDecayCoeff()), floatBits (decayPerSample (fs, 0.012f)));
        EXPECT_EQ (floatBits (inspect.fastPeakDecay()), floatBits (decayPerSample (fs, 0.03f)));
        EXPECT_EQ (floatBits (inspect.slowPeakDecay()), floatBits (decayPerSample (fs, 0.12f)));
        EXPECT_EQ (floatBits (inspect.tailAttackCoeff()), floatBits (decayPerSample (fs, 0.025f)));
        EXPECT_EQ (floatBits (inspect.tailReleaseCoeff()), floatBits (decayPerSample (fs, 0.14f)));
        EXPECT_EQ (floatBits (inspect.gateRampStep()), floatBits (1.0f / (atRunTime (fs) * 0.0015f)));
    }
}

TEST (DustGenerator, PrepareAgainClearsTheSignalStateButNotTheRandomSequence)
{
    DustGenerator generator;
    const DustGeneratorInspector inspect{generator};
    generator.prepare (48000.0);
    generator.setTailDelay (700.0f);
    for (int n = 0; n < 5000; ++n)
    {
        generator.processTail (burst (n));
        generator.nextCrackle (n % 2, 1.0f);
    }
    // The run at 48000 Hz leaves the tail level above zero, so the reset by the second prepare is
    // visible.
    ASSERT_GT (inspect.tailLevel(), 0.0f);

    // Captured before the second prepare: the random state must survive it, and an unchanged data
    // pointer and capacity show that the line was shrunk within its existing storage.
    const auto randomState = inspect.random().getSeed();
    const float* storage = inspect.tailDelayBuffer().data();
    const auto capacity = inspect.tailDelayBuffer().capacity();

    generator.prepare (44100.0); // shorter: the storage is reused

    EXPECT_EQ (inspect.random().getSeed(), randomState);
    EXPECT_EQ (inspect.tailDelayBuffer().size(), 44102u);
    EXPECT_EQ (inspect.tailDelayBuffer().data(), storage);
    EXPECT_EQ (inspect.tailDelayBuffer().capacity(), capacity);
    for (float value : inspect.tailDelayBuffer())
        ASSERT_EQ (value, 0.0f);

    for (int ch = 0; ch < 2; ++ch)
    {
        for (int stage = 0; stage < 6; ++stage)
            EXPECT_EQ (inspect.lowpassState (ch, stage), 0.0f);
        for (int stage = 0; stage < 3; ++stage)
            EXPECT_EQ (inspect.highpassState (ch, stage), 0.0f);
        EXPECT_EQ (inspect.crackleLevel (ch), 0.0f);
        EXPECT_EQ (inspect.crackleDecay (ch), inspect.shortDecayCoeff());
    }
    EXPECT_EQ (inspect.fastPeak(), 0.0f);
    EXPECT_EQ (inspect.slowPeak(), 0.0f);
    EXPECT_EQ (inspect.fastPeakHoldCounter(), 0);
    EXPECT_EQ (inspect.slowPeakHoldCounter(), 0);
    EXPECT_EQ (inspect.gateLevel(), 0.0f);
    EXPECT_EQ (inspect.gateHoldCounter(), 0);
    EXPECT_EQ (inspect.tailLevel(), 0.0f);
    EXPECT_EQ (inspect.tailWriteIndex(), 0);
    EXPECT_EQ (inspect.tailDelaySamples(), 0.0f);

    // Growing to 96000 Hz also makes the line the rate plus two slots.
    generator.prepare (96000.0);
    EXPECT_EQ (inspect.tailDelayBuffer().size(), 96002u);
}

TEST (DustGenerator, ClearingTheSignalStateRecoversFromAnInfiniteInput)
{
    DustGenerator generator;
    const DustGeneratorInspector inspect{generator};
    generator.prepare (48000.0);
    generator.setTailDelay (700.0f);
    // The single infinite sample at call 1000 makes the held peaks infinite, after which the tail
    // reads as NaN, as the assertion below requires.
    for (int n = 0; n < 3000; ++n)
        generator.processTail (n == 1000 ? infinity : burst (n));
    for (int n = 0; n < 100; ++n)
        generator.nextCrackle (n % 2, 1.0f);
    ASSERT_TRUE (std::isnan (generator.processTail (0.5f))); // the held peaks stay infinite

    const auto randomState = inspect.random().getSeed();
    // Must clear the signal state but keep the tail delay of 700 and the random position, so that
    // the comparison with a fresh generator set to the same delay holds sample for sample.
    generator.clearSignalState();

    EXPECT_EQ (inspect.random().getSeed(), randomState);
    EXPECT_EQ (inspect.tailDelaySamples(), 700.0f);
    EXPECT_EQ (inspect.tailWriteIndex(), 0);
    for (float value : inspect.tailDelayBuffer())
        ASSERT_EQ (value, 0.0f);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (inspect.crackleDecay (ch), inspect.shortDecayCoeff());

    // From here the tail follows the input exactly as after a fresh preparation.
    DustGenerator fresh;
    fresh.prepare (48000.0);
    fresh.setTailDelay (700.0f);
    for (int n = 0; n < 3000; ++n)
        ASSERT_EQ (generator.processTail (burst (n)), fresh.processTail (burst (n))) << n;
}

TEST (DustGenerator, CrackleContinuesTheRandomSequenceAcrossPrepare)
{
    const auto run = [] (DustGenerator& generator)
    {
        std::vector<float> crackle;
        for (int n = 0; n < 4000; ++n)
            crackle.push_back (generator.nextCrackle (n % 2, 0.7f));
        return crackle;
    };

    DustGenerator generator;
    generator.prepare (44100.0);
    // Preparing again does not reseed, so the second run continues the sequence and differs, while
    // a new generator repeats the first run exactly.
    const auto firstRun = run (generator);
    generator.prepare (44100.0);
    const auto secondRun = run (generator);

    DustGenerator newGenerator;
    newGenerator.prepare (44100.0);

    EXPECT_EQ (run (newGenerator), firstRun);
    EXPECT_NE (secondRun, firstRun);
}

TEST (DustGenerator, EachPeakHoldsForTheHoldLengthThenDecays)
{
    struct Peak
    {
        const char* name;
        float (DustGeneratorInspector::*value)() const;
        float (DustGeneratorInspector::*decay)() const;
    };

    const Peak peaks[] = {
        {"fast", &DustGeneratorInspector::fastPeak, &DustGeneratorInspector::fastPeakDecay},
        {"slow", &DustGeneratorInspector::slowPeak, &DustGeneratorInspector::slowPeakDecay}};

    for (const auto& peak : peaks)
    {
        SCOPED_TRACE (peak.name);
        DustGenerator generator;
        generator.prepare (44100.0);
        const DustGeneratorInspector inspect{generator};
        // Pointers to inspector members let one body test both peaks; at 44100 Hz both hold for
        // 1103 calls.
        const float decay = (inspect.*peak.decay)();
        const auto valueAfter = [&] (float input)
        {
            generator.processTail (input);
            return (inspect.*peak.value)();
        };

        // Call 0 sets 0.5 and calls 1 to 1103 keep it. The equal 0.5 at call 600 would have pushed
        // the hold out to call 1703 had it restarted it. Call 1104 is the first decay and call
        // 1105 the second.
        EXPECT_EQ (valueAfter (-0.5f), 0.5f); // call 0: a new maximum, by magnitude
        for (int call = 1; call <= 1103; ++call)
            ASSERT_EQ (valueAfter (call == 600 ? 0.5f : 0.0f), 0.5f) << "call " << call; // equal: no restart
        EXPECT_EQ (valueAfter (0.0f), 0.5f * decay);
        EXPECT_EQ (valueAfter (0.0f), 0.5f * decay * decay);

        // Calls 1106 to 1199 decay the peak further, so the 0.6 at call 1200 is a new maximum and
        // restarts a full hold through call 2303.
        for (int call = 1106; call < 1200; ++call)
            valueAfter (0.0f);
        EXPECT_EQ (valueAfter (0.6f), 0.6f); // call 1200: a new maximum restarts the hold
        for (int call = 1201; call <= 2303; ++call)
            ASSERT_EQ (valueAfter (0.0f), 0.6f) << "call " << call;
        EXPECT_EQ (valueAfter (0.0f), 0.6f * decay);
    }
}

TEST (DustGenerator, GateRampsInStepsHoldsAfterTheSignalAndClosesTheTail)
{
    DustGenerator generator;
    generator.prepare (44100.0);
    const DustGeneratorInspector inspect{generator};
    // At 44100 Hz the step is 1 / 66.15 ≈ 0.0151172. After 66 calls the gate stands near 0.9977,
    // still below one, so gate[65] is below one and the 67th call, gate[66], reaches exactly one.
    const float step = inspect.gateRampStep();

    // A decaying signal up to call 1999, then exactly the threshold, which counts as silence.
    constexpr int lastAboveThreshold = 1999;
    std::vector<float> gate, tail, written;
    for (int n = 0; n < 6000; ++n)
    {
        // At call 1999 the input is 0.8 · exp(-5) ≈ 0.0054, well above the threshold of 0.0001
        // that follows it.
        const float input = n <= lastAboveThreshold ? 0.8f * std::exp (-(float)n / 400.0f) : 0.0001f;
        tail.push_back (generator.processTail (input));
        gate.push_back (inspect.gateLevel());
        written.push_back (inspect.lastWrittenTail());
    }

    float previous = 0.0f;
    for (size_t n = 0; n < gate.size(); ++n)
    {
        // No call may move the gate by more than one step in either direction, and it must stay
        // within zero and one.
        ASSERT_LE (std::fabs (gate[n] - previous), step + 1.0e-7f) << "call " << n; // rounding of the sum
        ASSERT_GE (gate[n], 0.0f);
        ASSERT_LE (gate[n], 1.0f);
        previous = gate[n];
    }

    EXPECT_LT (gate[65], 1.0f); // 0 to 1 in 67 samples
    EXPECT_EQ (gate[66], 1.0f);

    // The hold of 221 samples counts the last loud call itself, so the gate stays open through
    // call 2219. It then falls one step per call and reaches zero 67 calls later, at call 2286.
    constexpr int holdEnds = lastAboveThreshold + 220; // 221 - 1 further samples
    EXPECT_EQ (gate[holdEnds], 1.0f);
    EXPECT_LT (gate[holdEnds + 1], 1.0f);
    EXPECT_GT (gate[holdEnds + 66], 0.0f);
    EXPECT_EQ (gate[holdEnds + 67], 0.0f);

    ASSERT_GT (tail[holdEnds], 0.0f);
    // Once the gate is shut only zeros are written into the line, and the tail can only fall
    // through its release.
    for (size_t n = holdEnds + 67; n < gate.size(); ++n)
    {
        ASSERT_EQ (written[n], 0.0f) << "call " << n;
        ASSERT_LT (tail[n], tail[n - 1]) << "call " << n;
    }
}

TEST (DustGenerator, SetTailDelayClampsIntoTheDelayLine)
{
    struct Case
    {
        double rate; // 0: never prepared
        float requested, stored;
    };

    // At 44100 Hz the line holds 44102 slots and the delay is clamped into 0 to 44100, with NaN
    // and negative values going to zero; an unprepared generator caps the delay at one.
    const Case cases[] = {
        {44100.0, -5.0f, 0.0f},
        {44100.0, -infinity, 0.0f},
        {44100.0, quietNaN, 0.0f},
        {44100.0, 0.0f, 0.0f},
        {44100.0, 12.25f, 12.25f},
        {44100.0, 44099.5f, 44099.5f},
        {44100.0, 44100.0f, 44100.0f},
        {44100.0, 44100.5f, 44100.0f},
        {44100.0, 1.0e9f, 44100.0f},
        {44100.0, infinity, 44100.0f},
        {48000.0, 47999.75f, 47999.75f},
        {48000.0, 48000.25f, 48000.0f},
        {48000.0, 1.0e6f, 48000.0f},
        {0.0, 5.0f, 1.0f},
        {0.0, 0.5f, 0.5f},
        {0.0, -1.0f, 0.0f},
        {0.0, quietNaN, 0.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.requested << " at " << c.rate << " Hz");
        DustGenerator generator;
        if (c.rate > 0.0)
            generator.prepare (c.rate);
        generator.setTailDelay (c.requested);
        EXPECT_EQ (DustGeneratorInspector{generator}.tailDelaySamples(), c.stored);
    }
}

TEST (DustGenerator, TailReadsTheDelayLineAfterTheWriteWithLinearInterpolation)
{
    for (float delay : {0.0f, 1.0f, 10.0f, 10.25f, 37.5f, 44099.75f, 44100.0f})
    {
        SCOPED_TRACE (testing::Message() << "delay " << delay);
        DustGenerator generator;
        generator.prepare (44100.0);
        const DustGeneratorInspector inspect{generator};
        generator.setTailDelay (delay);

        // Without smoothing the follower returns the delayed value itself.
        inspect.tailAttackCoeff() = 0.0f;
        inspect.tailReleaseCoeff() = 0.0f;

        // For a delay of 10.25, whole is 11 and frac is 0.75, so the expected value is 0.25 times
        // the value written 11 calls ago plus 0.75 times the one written 10 calls ago. A whole
        // delay reads a single slot, and a delay of 0 returns the value written on the same call.
        const int whole = (int)std::ceil (delay);
        const float frac = (float)whole - delay; // the weight of the newer neighbour
        const auto writtenAgo = [] (const std::vector<float>& written, int n, int age)
        { return n - age < 0 ? 0.0f : written[(size_t)(n - age)]; };

        std::vector<float> written, output, expected;
        int nonZeroWrites = 0;
        // Running 3000 calls past the line's length makes the read and write positions wrap; the
        // count of non-zero writes shows that the gate kept the line fed for most of the run.
        for (int n = 0; n < 44102 + 3000; ++n) // past the wrap of the delay line
        {
            output.push_back (generator.processTail (burst (n)));
            written.push_back (inspect.lastWrittenTail());
            nonZeroWrites += written.back() != 0.0f ? 1 : 0;

            const float older = writtenAgo (written, n, whole);
            expected.push_back (
                frac == 0.0f ? older : (1.0f - frac) * older + frac * writtenAgo (written, n, whole - 1));
        }
        EXPECT_TRUE (testsupport::sameBits (output, expected));
        EXPECT_GT (nonZeroWrites, 20000);
    }
}

TEST (DustGenerator, TailRisesWithTheAttackAndFallsWithTheReleaseCoefficient)
{
    DustGenerator generator;
    generator.prepare (48000.0);
    const DustGeneratorInspector inspect{generator};

    float tail = 0.0f;
    std::vector<float> output, expected;
    int rising = 0, falling = 0;
    for (int n = 0; n < 20000; ++n)
    {
        output.push_back (generator.processTail (burst (n)));
        const float delayed = inspect.lastWrittenTail(); // delay 0
        // The attack coefficient applies only while the delayed value is strictly above the
        // follower, and the release applies otherwise, each as a one-pole step; the two counts
        // show that each branch ran often.
        const float c = delayed > tail ? inspect.tailAttackCoeff() : inspect.tailReleaseCoeff();
        (delayed > tail ? rising : falling) += 1;
        tail = (1.0f - c) * delayed + c * tail;
        expected.push_back (tail);
    }
    EXPECT_TRUE (testsupport::sameBits (output, expected));
    EXPECT_GT (rising, 1000);
    EXPECT_GT (falling, 1000);
}

TEST (DustGenerator, UnpreparedTailStaysSilentAndTouchesNothing)
{
    DustGenerator generator;
    const DustGeneratorInspector inspect{generator};
    generator.setTailDelay (3.0f);

    // Even an infinite input must leave the delay line empty and every peak, hold and gate value
    // at zero.
    for (float input : {0.7f, -1.0f, 0.0f, infinity})
    {
        EXPECT_EQ (generator.processTail (input), 0.0f);
        EXPECT_TRUE (inspect.tailDelayBuffer().empty());
        EXPECT_EQ (inspect.tailWriteIndex(), 0);
        EXPECT_EQ (inspect.fastPeak(), 0.0f);
        EXPECT_EQ (inspect.slowPeak(), 0.0f);
        EXPECT_EQ (inspect.fastPeakHoldCounter(), 0);
        EXPECT_EQ (inspect.slowPeakHoldCounter(), 0);
        EXPECT_EQ (inspect.gateHoldCounter(), 0);
        EXPECT_EQ (inspect.gateLevel(), 0.0f);
    }
}

TEST (DustGenerator, UnpreparedCrackleIsFiniteAndDrawsAsUsual)
{
    DustGenerator generator;
    const DustGeneratorInspector inspect{generator};
    juce::Random reference (seed);
    std::vector<float> draws;

    for (int n = 0; n < 20000; ++n)
    {
        const float output = generator.nextCrackle (n % 2, 1.0f);
        ASSERT_TRUE (std::isfinite (output));
        const int count = drawsUntilSameState (reference, inspect.random(), draws);
        // An unprepared generator still makes two or four draws per call, so its random position
        // moves as a prepared one's would.
        ASSERT_TRUE (count == 2 || count == 4) << count << " draws at call " << n;
    }
}

TEST (DustGenerator, DrawsTwicePerCallOrFourTimesWhenAnImpulseStarts)
{
    DustGenerator generator;
    generator.prepare (44100.0);
    const DustGeneratorInspector inspect{generator};

    juce::Random reference (seed);
    ASSERT_EQ (reference.getSeed(), inspect.random().getSeed());

    std::vector<float> draws;
    int impulses = 0;
    for (int n = 0; n < 200000; ++n)
    {
        const int ch = n % 2;
        const int other = 1 - ch;
        // Dust steps through 0, 0.5 and 1 every thousand calls, so the per-call chance is 2, 21 or
        // 40 divided by the rate. Averaged, that is 21 per second of calls, and 200000 calls at
        // 44100 Hz are about 4.5 s, hence about 95 impulses.
        const float amount = (float)((n / 1000) % 3) * 0.5f;
        const float chance = (amount * 38.0f + 2.0f) / 44100.0f;
        const float levelBefore = inspect.crackleLevel (ch);
        const float decayBefore = inspect.crackleDecay (ch);
        const float otherLevel = inspect.crackleLevel (other);
        const float otherDecay = inspect.crackleDecay (other);

        generator.nextCrackle (ch, amount);

        // The first draw decides the impulse: a chance above it means four draws (chance, level,
        // decay, noise), and otherwise two (chance, noise).
        const int count = drawsUntilSameState (reference, inspect.random(), draws);
        ASSERT_GE (count, 1) << "call " << n;
        const bool impulse = chance > draws[0];
        ASSERT_EQ (count, impulse ? 4 : 2) << "call " << n;

        if (impulse)
        {
            // r2 sets the level in sixteenths, r3 the decay; the new level is already decayed once.
            ++impulses;
            const float r2 = draws[1], r3 = draws[2];
            // The decay lies between the short and long coefficients, weighted by r3 squared, so
            // short decays are more likely. The level rounds (2·r2 - 1)·16 to a whole number of
            // sixteenths within -1 to 1.
            const float decay = (inspect.longDecayCoeff() - inspect.shortDecayCoeff()) * (r3 * r3) +
                                inspect.shortDecayCoeff();
            ASSERT_EQ (floatBits (inspect.crackleDecay (ch)), floatBits (decay));
            ASSERT_EQ (floatBits (inspect.crackleLevel (ch)),
                       floatBits (::roundf ((r2 * 2.0f - 1.0f) * 16.0f) * 0.0625f * decay));
        }
        else
        {
            ASSERT_EQ (floatBits (inspect.crackleDecay (ch)), floatBits (decayBefore));
            ASSERT_EQ (floatBits (inspect.crackleLevel (ch)), floatBits (levelBefore * decayBefore));
        }

        // A call must touch only its own channel's level and decay.
        ASSERT_EQ (floatBits (inspect.crackleLevel (other)), floatBits (otherLevel));
        ASSERT_EQ (floatBits (inspect.crackleDecay (other)), floatBits (otherDecay));
    }
    EXPECT_GT (impulses, 50); // about 95 expected
}

TEST (DustGenerator, StartsAnImpulseOnEveryCallOnceTheChanceReachesOne)
{
    struct Case
    {
        double rate;
        float amount;
    };

    // Each case makes the chance at least one: 40/40, 2/2 and 21/20. Since nextFloat stays below
    // one, every call starts an impulse and takes four draws.
    for (const auto& c : {Case{40.0, 1.0f}, Case{2.0, 0.0f}, Case{20.0, 0.5f}})
    {
        SCOPED_TRACE (testing::Message() << "Dust " << c.amount << " at " << c.rate << " Hz");
        DustGenerator generator;
        generator.prepare (c.rate);
        juce::Random reference (seed);
        std::vector<float> draws;

        for (int n = 0; n < 2000; ++n)
        {
            generator.nextCrackle (n % 2, c.amount);
            ASSERT_EQ (drawsUntilSameState (reference, DustGeneratorInspector{generator}.random(), draws), 4)
                << "call " << n;
        }
    }
}

TEST (DustGenerator, CrackleIsTheDecayingImpulsePlusNoiseThroughTheFilterChain)
{
    DustGenerator generator;
    generator.prepare (8000.0); // frequent impulses
    const DustGeneratorInspector inspect{generator};

    // The crackle recurrence written out plainly, on its own random sequence.
    juce::Random random (seed);
    // Both channels start at level zero with the short decay, as prepare leaves them, and share
    // one random sequence.
    float level[2] = {}, decay[2] = {inspect.shortDecayCoeff(), inspect.shortDecayCoeff()};
    float lowpass[2][6] = {}, highpass[2][3] = {};
    std::vector<float> output, expected;

    for (int n = 0; n < 40000; ++n)
    {
        const int ch = n % 2;
        const float amount = (float)(n % 1000) / 999.0f;

        // The draws come in the generator's order: chance, then level and decay on an impulse,
        // then noise, which is drawn after the level has decayed once.
        if ((amount * 38.0f + 2.0f) / 8000.0f > random.nextFloat())
        {
            level[ch] = ::roundf ((random.nextFloat() * 2.0f - 1.0f) * 16.0f) * 0.0625f;
            const float r3 = random.nextFloat();
            decay[ch] = (inspect.longDecayCoeff() - inspect.shortDecayCoeff()) * (r3 * r3) +
                        inspect.shortDecayCoeff();
        }
        level[ch] = level[ch] * decay[ch];

        float v = level[ch] * 1.4f + (random.nextFloat() * 2.0f - 1.0f) * 0.12f;
        // Six one-pole low-pass stages in series, then three stages that each subtract a one-pole
        // low-pass from the signal and pass on the remainder.
        for (float& state : lowpass[ch])
        {
            state = (v - state) * inspect.lowpassCoeff() + state;
            v = state;
        }
        for (float& state : highpass[ch])
        {
            state = (v - state) * inspect.highpassCoeff() + state;
            v = v - state;
        }

        output.push_back (generator.nextCrackle (ch, amount));
        expected.push_back (v);
    }
    EXPECT_TRUE (testsupport::sameBits (output, expected));
}

TEST (DustGenerator, CrackleClampsChannelNumbersOutsideZeroToOne)
{
    struct Case
    {
        int channel, actsAs;
    };

    // Channels below zero must act as channel 0 and those above one as channel 1, including the
    // extreme ints.
    for (const auto& c : {Case{-1, 0}, Case{INT_MIN, 0}, Case{2, 1}, Case{100, 1}, Case{INT_MAX, 1}})
    {
        SCOPED_TRACE (testing::Message() << "channel " << c.channel);
        DustGenerator outOfRange, reference;
        outOfRange.prepare (8000.0);
        reference.prepare (8000.0);

        // Calls alternate between the clamped channel and the other one, on both generators alike.
        std::vector<float> clamped, asIfInRange, other, otherExpected;
        for (int n = 0; n < 5000; ++n)
        {
            clamped.push_back (outOfRange.nextCrackle (c.channel, 0.8f));
            asIfInRange.push_back (reference.nextCrackle (c.actsAs, 0.8f));
            other.push_back (outOfRange.nextCrackle (1 - c.actsAs, 0.8f));
            otherExpected.push_back (reference.nextCrackle (1 - c.actsAs, 0.8f));
        }
        EXPECT_TRUE (testsupport::sameBits (clamped, asIfInRange));
        EXPECT_TRUE (testsupport::sameBits (other, otherExpected));
    }
}

namespace
{
// Whether two generators stand at the same point of their random sequence with the same signal state, to the
// bit (their coefficients come from the same preparation); a failure names the first part that differs.
testing::AssertionResult sameSignalState (DustGenerator& actual, DustGenerator& expected)
{
    const DustGeneratorInspector a{actual}, e{expected};
    std::string difference;
    // Once difference is set the later comparisons do nothing, so the message names the earliest
    // mismatch in the order listed.
    const auto compare = [&difference] (const std::string& what, float x, float y)
    {
        if (difference.empty() && floatBits (x) != floatBits (y))
            difference =
                what + ": " + testsupport::describeBits (x) + " instead of " + testsupport::describeBits (y);
    };
    const auto compareCount = [&difference] (const std::string& what, std::int64_t x, std::int64_t y)
    {
        if (difference.empty() && x != y)
            difference = what + ": " + std::to_string (x) + " instead of " + std::to_string (y);
    };

    // The random states are compared as integers, which holds only when both generators have made
    // the same number of draws.
    compareCount ("random sequence", a.random().getSeed(), e.random().getSeed());
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto channel = "channel " + std::to_string (ch) + ", ";
        for (int stage = 0; stage < 6; ++stage)
            compare (channel + "low-pass stage " + std::to_string (stage), a.lowpassState (ch, stage),
                     e.lowpassState (ch, stage));
        for (int stage = 0; stage < 3; ++stage)
            compare (channel + "high-pass stage " + std::to_string (stage), a.highpassState (ch, stage),
                     e.highpassState (ch, stage));
        compare (channel + "crackle level", a.crackleLevel (ch), e.crackleLevel (ch));
        compare (channel + "crackle decay", a.crackleDecay (ch), e.crackleDecay (ch));
    }
    compare ("fast peak", a.fastPeak(), e.fastPeak());
    compare ("slow peak", a.slowPeak(), e.slowPeak());
    compareCount ("fast peak hold", a.fastPeakHoldCounter(), e.fastPeakHoldCounter());
    compareCount ("slow peak hold", a.slowPeakHoldCounter(), e.slowPeakHoldCounter());
    compare ("gate level", a.gateLevel(), e.gateLevel());
    compareCount ("gate hold", a.gateHoldCounter(), e.gateHoldCounter());
    compare ("tail level", a.tailLevel(), e.tailLevel());
    compareCount ("tail write index", a.tailWriteIndex(), e.tailWriteIndex());

    if (!difference.empty())
        return testing::AssertionFailure() << difference;
    // The delay line is compared last and as a whole, and only when every scalar part already
    // matched.
    if (const auto line = testsupport::sameBits (a.tailDelayBuffer(), e.tailDelayBuffer()); !line)
        return testing::AssertionFailure() << "tail delay line, " << line.message();
    return testing::AssertionSuccess();
}
} // namespace

// The crackle's block form against single calls: the same values, draws and states, over runs of every length
// (0 to beyond any block), one or two channels, Dust resting, ramping, off and full, and rates from 40 Hz (an
// impulse on every call) up. Some runs on the block generator are single calls, so both forms mix.
TEST (DustGenerator, CrackleBlockFormMatchesSingleCallsToTheBit)
{
    for (const double rate : {44100.0, 96000.0, 8000.0, 40.0})
    {
        SCOPED_TRACE (testing::Message() << rate << " Hz");
        juce::Random random (7);
        DustGenerator single, blockwise;
        single.prepare (rate);
        blockwise.prepare (rate);

        for (int run = 0; run < 200; ++run)
        {
            const int numChannels = 1 + random.nextInt (2);
            // Zero must leave everything untouched; the short lengths, 256 and a random length
            // below 1200 cover tiny, medium and long runs.
            const int lengths[] = {0, 1, 2, 8, 9, 10, 17, 256, random.nextInt (1200)};
            const int length = lengths[random.nextInt ((int)std::size (lengths))];
            SCOPED_TRACE (testing::Message()
                          << "run " << run << ", " << numChannels << " channels, length " << length);

            std::vector<float> dust ((size_t)length);
            // A quarter of the runs start at Dust zero and a third keep Dust constant. The rest
            // ramp to full or to another random value.
            const float from = random.nextInt (4) == 0 ? 0.0f : random.nextFloat();
            const float to = random.nextInt (3) == 0 ? from : (random.nextBool() ? 1.0f : random.nextFloat());
            for (int i = 0; i < length; ++i)
                dust[(size_t)i] = from + (to - from) * (float)i / (float)std::max (1, length - 1);

            std::vector<std::vector<float>> expected ((size_t)numChannels,
                                                      std::vector<float> ((size_t)length));
            // The reference interleaves the channels within each sample, channel 0 before channel
            // 1, so the block form must consume the random sequence in that same order.
            for (int i = 0; i < length; ++i)
                for (int c = 0; c < numChannels; ++c)
                    expected[(size_t)c][(size_t)i] = single.nextCrackle (c, dust[(size_t)i]);

            std::vector<std::vector<float>> actual ((size_t)numChannels, std::vector<float> ((size_t)length));
            // Three runs in four use the block form and the rest use single calls on the same
            // generator, so each form must leave state the other can continue from.
            if (random.nextInt (4) > 0)
            {
                // With one channel both pointers refer to the same output, and only the first is
                // used.
                float* channels[] = {actual[0].data(), actual.back().data()};
                blockwise.nextCrackleBlock (channels, numChannels, dust.data(), length);
            }
            else
            {
                for (int i = 0; i < length; ++i)
                    for (int c = 0; c < numChannels; ++c)
                        actual[(size_t)c][(size_t)i] = blockwise.nextCrackle (c, dust[(size_t)i]);
            }

            ASSERT_TRUE (testsupport::sameBits (actual, expected));
            ASSERT_TRUE (sameSignalState (blockwise, single));
        }
    }
}

// The tail follower's block form against single calls: the same results and the same state, over runs of
// every length, tail delays from 0 to the whole line (changing between runs), loud, quiet and silent input
// (the gate opening and closing, the peaks holding and decaying), and rates down to a line of 402 slots,
// which the write position goes round many times.
TEST (DustGenerator, TailBlockFormMatchesSingleCallsToTheBit)
{
    for (const double rate : {48000.0, 44100.0, 8000.0, 400.0})
    {
        SCOPED_TRACE (testing::Message() << rate << " Hz");
        juce::Random random (11);
        DustGenerator single, blockwise;
        single.prepare (rate);
        blockwise.prepare (rate);
        // The largest delay setTailDelay accepts, two less than the line's slots. At 400 Hz the
        // line holds 402 slots, so runs of up to 2999 calls wrap the write position several times.
        const float wholeLine = (float)DustGeneratorInspector{single}.tailDelayBuffer().size() - 2.0f;
        // n carries across runs, so each run's bursts continue where the previous run ended.
        int n = 0;

        for (int run = 0; run < 300; ++run)
        {
            const int lengths[] = {0, 1, 2, 3, 64, random.nextInt (3000)};
            const int length = lengths[random.nextInt ((int)std::size (lengths))];
            const float delays[] = {0.0f,
                                    1.0f,
                                    0.5f,
                                    wholeLine,
                                    random.nextFloat() * wholeLine,
                                    (float)random.nextInt (600) + random.nextFloat()};
            const float delay = delays[random.nextInt ((int)std::size (delays))];
            const float levels[] = {1.0f, 0.01f, 0.00005f, 0.0f};
            // Loud, quiet, near-threshold and silent levels, with about one sample in fifty
            // zeroed, open and close the gate and let the peaks both hold and decay.
            const float level = levels[random.nextInt ((int)std::size (levels))];
            SCOPED_TRACE (testing::Message()
                          << "run " << run << ", length " << length << ", delay " << delay);

            single.setTailDelay (delay);
            blockwise.setTailDelay (delay);

            std::vector<float> input;
            for (int i = 0; i < length; ++i, ++n)
                input.push_back (level * burst (n) * (random.nextInt (50) == 0 ? 0.0f : 1.0f));

            std::vector<float> expected;
            for (float x : input)
                expected.push_back (single.processTail (x));

            std::vector<float> actual = input;
            // The same split as in the crackle test; here the block call processes in place, with
            // input and output in the same buffer.
            if (random.nextInt (4) > 0)
                blockwise.processTailBlock (actual.data(), actual.data(), length);
            else
                for (auto& x : actual)
                    x = blockwise.processTail (x);

            ASSERT_TRUE (testsupport::sameBits (actual, expected));
            ASSERT_TRUE (sameSignalState (blockwise, single));
        }
    }
}

TEST (DustGenerator, UnpreparedTailBlockStaysSilentAndTouchesNothing)
{
    DustGenerator generator;
    std::vector<float> samples{0.5f, -1.0f, 0.25f};
    // An unprepared block call must write zeros over its samples and, like the single call, leave
    // the delay line, peaks and gate hold at rest.
    generator.processTailBlock (samples.data(), samples.data(), (int)samples.size());

    const DustGeneratorInspector inspect{generator};
    EXPECT_TRUE (testsupport::sameBits (samples, std::vector<float> (samples.size(), 0.0f)));
    EXPECT_TRUE (inspect.tailDelayBuffer().empty());
    EXPECT_EQ (inspect.fastPeak(), 0.0f);
    EXPECT_EQ (inspect.gateHoldCounter(), 0);
}
