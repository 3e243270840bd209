/*
 * Runs the processor and ReferenceChain side by side over the same varied material, with random
 * automation, random block lengths and tempo changes, and compares their outputs bit for bit.
 * ReferenceChain takes the sample rate and starting percentages at construction. process is then
 * called once per block with the block's range, the host tempo if any and the current percentages,
 * and it carries its follower, filter, delay and smoother state from block to block. It reuses
 * OversampledClipper and DustGenerator, so only the arithmetic around them is written out here.
 */
#include "processor/DustGenerator.h"
#include "processor/OversampledClipper.h"
#include "processor/ProcessingTestSupport.h"
#include "support/ProcessorInspector.h"
#include "support/SameBits.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <optional>

// A second, deliberately plain reading of the processing chain, written from the algorithm's description
// rather than from the processor: one loop per block that computes every control value where it is used.
// The processor must match it bit for bit, which pins down the order of every product and sum.
namespace
{
using processing::Signal;
using Percentages = std::array<float, 4>; // Punch, Dust, Squeeze, Tilt
using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

// Zero, negative and NaN gains all fail gain > 0 and give the -120 dB floor. Other gains give
// log10 × 20, e.g. 0.5 gives about -6.02 dB, clamped to -120.
float toDecibels (float gain)
{
    if (!(gain > 0.0f))
        return -120.0f;
    const float db = std::log10 (gain) * 20.0f;
    return db < -120.0f ? -120.0f : db;
}

float toGain (float db)
{
    // Multiplying by 0.05 divides by 20; -100 dB and below give exactly 0.
    return db > -100.0f ? std::pow (10.0f, db * 0.05f) : 0.0f;
}

float clip01 (float x)
{
    return x < 0.0f ? 0.0f : (1.0f < x ? 1.0f : x);
}

// Magnitudes up to the threshold pass unchanged. Above it, the excess is bent by tanh scaled to
// the knee, so the output approaches threshold + knee, which is 0.88 + 0.12 = 1.0 for the final
// stage.
float referenceSoftClip (float x, float threshold, float knee)
{
    const float a = std::fabs (x);
    if (threshold >= a)
        return x;
    const float sign = x < 0.0f ? -1.0f : 1.0f;
    return ((std::tanh ((a - threshold) / knee) * knee) + threshold) * sign;
}

class ReferenceChain
{
public:
    ReferenceChain (double sampleRate, const Percentages& percent)
        : rate (sampleRate)
    {
        const auto fs = (float)sampleRate;
        // Gives a one-pole coefficient for a time constant in seconds; at 44100 Hz, 0.0005 s gives
        // exp(-1 / 22.05) ≈ 0.955662.
        const auto follower = [fs] (float seconds) { return std::exp (-1.0f / (fs * seconds)); };

        fastAttack = follower (0.0005f);
        fastRelease = follower (0.025f);
        slowAttack = follower (0.03f);
        slowRelease = follower (0.18f);
        baselineRise = follower (0.5f);
        levelAttack = follower (0.012f);
        levelRelease = follower (0.11f);
        boostFall = follower (0.0008f);
        boostRise = follower (0.04f);
        tiltK = 1.0f - std::exp (-4398.23f / fs);
        dcK = 1.0f - std::exp (-94.24778f / fs);

        clipper.reset();
        dust.prepare (sampleRate);

        for (int k = 0; k < 4; ++k)
        {
            // Each control ramps over 0.05 s and starts at its percentage times 0.01, with no ramp
            // pending.
            controls[k].reset (sampleRate, 0.05);
            controls[k].setCurrentAndTargetValue (percent[(size_t)k] * 0.01f);
        }
        sixteenth.reset (sampleRate, 0.15);
        // The sixteenth starts at rate × 0.5 × 0.25 samples, which is 6000 at 48 kHz, and ramps
        // over 0.15 s.
        sixteenth.setCurrentAndTargetValue ((float)(sampleRate * 0.5) * 0.25f);
    }

    void process (Signal& audio, int start, int n, std::optional<double> hostBpm, const Percentages& percent)
    {
        const juce::ScopedNoDenormals noDenormals;
        const int numChannels = (int)audio.size();

        // No host tempo means 120 bpm, as does a NaN or infinite one. The result is then clamped
        // to 20 to 300, so the test's 12 bpm runs as 20.
        double bpm = hostBpm.value_or (120.0);
        if (std::isnan (bpm) || std::isinf (bpm))
            bpm = 120.0;
        bpm = bpm < 20.0 ? 20.0 : (300.0 < bpm ? 300.0 : bpm);

        // A sixteenth note in samples, limited to between 512 samples and 0.6 of a second. At
        // 44100 Hz, 174 bpm gives 60 / 174 × 44100 × 0.25 ≈ 3801.7, while 20 bpm would give 33075
        // and is cut to 26460.
        const float length = (float)(60.0 / bpm * rate) * 0.25f;
        const float ceiling = (float)rate * 0.6f;
        sixteenth.setTargetValue (length < 512.0f ? 512.0f : (ceiling < length ? ceiling : length));
        // The ramp advances over the whole block, and the value at its last sample sets the Dust
        // tail delay, once per block.
        sixteenth.skip (n - 1);
        dust.setTailDelay (sixteenth.getNextValue());

        for (int k = 0; k < 4; ++k)
            controls[k].setTargetValue (percent[(size_t)k] * 0.01f);

        // Whether any sample of the block has Dust: its first and last values, from a copy of the ramp.
        auto dustRamp = controls[1];
        const float firstDust = dustRamp.getNextValue();
        float lastDust = firstDust;
        for (int i = 1; i < n; ++i)
            lastDust = dustRamp.getNextValue();
        // The ramp is linear, so the larger end value is the block's largest. When neither end is
        // above zero, nextCrackle is not called for any sample of the block.
        const bool crackles = (lastDust > firstDust ? lastDust : firstDust) > 0.0f;

        for (int i = 0; i < n; ++i)
        {
            const float p = controls[0].getNextValue();
            const float dustAmount = controls[1].getNextValue();
            const float s = controls[2].getNextValue();
            // Squeeze's wet share is at most 0.9, and norm rescales dry plus wet, so when the
            // squeeze gain g is 1 the mix leaves y unchanged.
            const float mix = clip01 (s) * 0.9f;
            const float norm = 1.0f / (mix + 1.0f);
            const float t = controls[3].getNextValue();
            // Tilt at -1 lifts the low band by 9 dB and lowers the high band by the same amount;
            // at +1 it does the reverse, and 0 leaves both at unity.
            const float lowGain = toGain (-t * 9.0f);
            const float highGain = 1.0f / lowGain;

            float mono = 0.0f;
            for (int c = 0; c < numChannels; ++c)
                mono = mono + audio[(size_t)c][(size_t)(start + i)];
            // Channels are summed first and then scaled by the reciprocal of the count, an order
            // the bit-exact match depends on.
            mono = mono * (1.0f / (float)numChannels);
            const float a = std::fabs (mono);

            // Both followers use their attack coefficient while the level rises and their release
            // coefficient while it falls.
            float k = a > fastEnv ? fastAttack : fastRelease;
            fastEnv = (1.0f - k) * a + k * fastEnv;
            k = a > slowEnv ? slowAttack : slowRelease;
            slowEnv = (1.0f - k) * a + k * slowEnv;

            float transient = 0.0f;
            // Below 0.00001 the transient stays 0 and the baseline is left untouched.
            if (!(fastEnv < 0.00001f))
            {
                float diff = toDecibels (fastEnv) - toDecibels (slowEnv);
                diff = diff < 0.0f ? 0.0f : diff;
                // The baseline drops at once to a smaller difference and otherwise rises towards
                // it with the 0.5 s coefficient. The transient is the excess over the baseline,
                // with 14 dB of excess giving the full 1.
                baseline = baseline > diff ? diff : baselineRise * baseline + (1.0f - baselineRise) * diff;
                transient = clip01 ((diff - baseline) / 14.0f);
            }

            // The tail is processed on every sample, with or without crackle, so its state runs on
            // whatever the Dust setting.
            const float tail = dust.processTail (mono);

            k = a > level ? levelAttack : levelRelease;
            level = (1.0f - k) * a + k * level;

            float target = 0.0f;
            // Boost is targeted only while Squeeze is on and the level is under -6 dB. At -30 dB
            // with Squeeze at 0.3, for example, min(0.7 × 24, 26 × 0.3) = 7.8 dB is taken at full
            // weight, since (-30 + 75) / 20 clips to 1, and is then reduced by the transient.
            if (s > 0.0001f)
            {
                const float levelDb = toDecibels (level);
                if (levelDb < -6.0f)
                {
                    const float byLevel = 0.7f * (-6.0f - levelDb);
                    const float bySqueeze = 26.0f * s;
                    target = clip01 ((levelDb + 75.0f) / 20.0f) *
                             (byLevel < bySqueeze ? byLevel : bySqueeze) * (1.0f - transient);
                }
            }
            // Boost falls quickly with boostFall and rises slowly with boostRise towards the
            // target in dB.
            k = boost > target ? boostFall : boostRise;
            boost = k * boost + (1.0f - k) * target;
            const float squeezeGain = toGain (boost);

            const int w = dryWrite;
            // The ring has 49 entries, and the read slot is the one after the write slot, so it
            // holds the sample written 48 steps earlier: a 48-sample dry delay. The position is
            // shared by the channels and advanced once per sample.
            const int r = (w + 1) % 49;
            dryWrite = r;

            for (int c = 0; c < numChannels; ++c)
            {
                float& sample = audio[(size_t)c][(size_t)(start + i)];
                dry[(size_t)c][(size_t)w] = sample;
                const float delayed = dry[(size_t)c][(size_t)r];

                // The drive grows with Punch times the transient, up to 1 + 2.6 = 3.6 when both
                // are 1.
                float y = clipper.processSample (c, ((p * transient) * 2.6f + 1.0f) * sample, 1.0f - p * 0.5f,
                                                 0.5f);
                if (crackles)
                    y = y + (((dust.nextCrackle (c, dustAmount) * 9.0f) * 2.5f) * dustAmount) * tail;

                const float magnitude = std::fabs (y);
                // The gain would bring the magnitude to 0.5012, but it is capped by the squeeze
                // gain and never falls below 1, so samples already above 0.5012 pass at unity. The
                // floor on magnitude avoids dividing by zero.
                float g = 0.5012f / (magnitude > 0.000001f ? magnitude : 0.000001f);
                g = squeezeGain < g ? squeezeGain : g;
                g = g < 1.0f ? 1.0f : g;
                const float z = ((y * g) * mix + y) * norm;

                // Tilt and DC filtering work on the difference between the wet sample and the
                // delayed dry one, which is added back before the final soft clip.
                const float d = z - delayed;
                tiltLow[(size_t)c] = (d - tiltLow[(size_t)c]) * tiltK + tiltLow[(size_t)c];
                const float e = (d - tiltLow[(size_t)c]) * highGain + lowGain * tiltLow[(size_t)c];
                dc[(size_t)c] = (e - dc[(size_t)c]) * dcK + dc[(size_t)c];

                sample = referenceSoftClip ((e - dc[(size_t)c]) + delayed, 0.88f, 0.12f);
            }
        }
    }

private:
    double rate;
    float fastAttack, fastRelease, slowAttack, slowRelease, baselineRise;
    float levelAttack, levelRelease, boostFall, boostRise, tiltK, dcK;
    float fastEnv = 0.0f, slowEnv = 0.0f, baseline = 0.0f, level = 0.0f, boost = 0.0f;
    // Filter and delay state is sized for at most two channels.
    std::array<float, 2> tiltLow{}, dc{};
    std::array<std::array<float, 49>, 2> dry{};
    int dryWrite = 0;
    std::array<Smoother, 4> controls;
    Smoother sixteenth;
    OversampledClipper clipper;
    DustGenerator dust;
};

// Drums with a silent gap, a quiet passage for Squeeze, an overdriven one for the clippers, a silence long
// enough for the followers to decay into the denormal range, and channels that differ.
Signal variedMaterial (double sampleRate, double seconds, int numChannels)
{
    // The tempo of 128 bpm and seed 3 differ from the defaults; the passages start at 1.0, 1.4,
    // 2.4, 3.0 and 6.0 seconds of the seven-second signal.
    auto signal = processing::drumLikeSignal (sampleRate, seconds, numChannels, 128.0, 3);
    processing::shapeIntoPassages (signal, sampleRate, {1.0, 1.4, 2.4, 3.0, 6.0});
    return signal;
}

struct GoldenCase
{
    const char* name;
    double sampleRate;
    int numChannels;
    int maximumBlockSize;
    bool withDust; // without it the long silence decays into the range that denormal flushing touches
};

TEST (ReferenceChain, ProcessorMatchesTheReferenceBitForBit)
{
    const GoldenCase cases[] = {
        {"stereo at 44.1 kHz", 44100.0, 2, 512, true},
        {"mono at 48 kHz", 48000.0, 1, 256, true},
        {"stereo at 48 kHz without Dust", 48000.0, 2, 512, false},
    };
    const std::optional<double> tempos[] = {
        std::nullopt, 120.0, 174.0, 90.0, 300.0, 12.0, std::numeric_limits<double>::quiet_NaN(), 133.3,
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fixed seed per case makes the automation, tempo choices and block lengths repeat on
        // every run.
        juce::Random random (42);
        Percentages percent{35.0f, c.withDust ? 20.0f : 0.0f, 30.0f, 0.0f};
        auto processor = processing::makePrepared (c.sampleRate, c.maximumBlockSize, c.numChannels,
                                                   {percent[0], percent[1], percent[2], percent[3]});
        ReferenceChain reference (c.sampleRate, percent);

        const auto input = variedMaterial (c.sampleRate, 7.0, c.numChannels);
        auto actual = input;
        auto expected = input;
        const ProcessorInspector inspector{*processor};
        std::optional<double> bpm;
        processing::FakePlayHead playHead;

        for (int start = 0, blockIndex = 0; start < (int)input[0].size(); ++blockIndex)
        {
            // Automation: now and then one control moves, Dust now and then to nothing; the tempo changes.
            if (random.nextInt (4) == 0)
            {
                static constexpr const char* ids[] = {"PUNCH", "DUST", "SQUEEZE", "TILT"};
                // Without Dust the choice leaves out index 1, so Dust stays at zero throughout.
                const int which =
                    c.withDust ? random.nextInt (4) : std::vector<int>{0, 2, 3}[(size_t)random.nextInt (3)];
                const float lowest = which == 3 ? -100.0f : 0.0f;
                // One value in five is exactly zero. The rest are spread over the control's range:
                // -100 to 100 for Tilt and 0 to 100 for the others.
                const float value =
                    random.nextInt (5) == 0 ? 0.0f : lowest + random.nextFloat() * (100.0f - lowest);
                processing::setPercent (*processor, ids[which], value);
            }
            // The percentages are read back from the processor's parameter values, so the
            // reference uses what the processor stores rather than what was set.
            percent = {inspector.punchParam()->load(), inspector.dustParam()->load(),
                       inspector.squeezeParam()->load(), inspector.tiltParam()->load()};

            if (blockIndex % 25 == 0)
            {
                bpm = tempos[(size_t)random.nextInt ((int)std::size (tempos))];
                if (bpm.has_value())
                    playHead = processing::FakePlayHead::withTempo (*bpm);
                // An empty tempo removes the play head. The reference, given no tempo, then falls
                // back to 120 bpm, just as it does for the NaN entry.
                processor->setPlayHead (bpm.has_value() ? &playHead : nullptr);
            }

            // Lengths from 1 to 700 go past the prepared block size, so the processor's control
            // buffer also grows mid-run; the last block is trimmed to the signal's end.
            const int length = std::min (1 + random.nextInt (700), (int)input[0].size() - start);
            processing::processRange (*processor, actual, start, length);
            reference.process (expected, start, length, bpm, percent);
            start += length;
        }
        // The processor is detached from the play head before the play head goes out of scope.
        processor->setPlayHead (nullptr);

        EXPECT_TRUE (testsupport::sameBits (actual, expected));
    }
}

} // namespace
