/*
 * Times the processor's oversampled clipper and dust generator on their own, each in a per-sample
 * form and a block form on the same material, so the two forms can be compared per processed
 * value. Each benchmark builds its object and input once, outside the timed loop, and reports
 * through reportTimePer, which turns the iteration count into an inverted rate. The clipper runs
 * on a seeded sine-plus-noise stereo block at two drive settings. The dust tail runs on one
 * channel of that block. The crackle needs no input and runs at two dust amounts.
 */
#include "processor/DustGenerator.h"
#include "processor/OversampledClipper.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{
// One block is the work of one iteration; reportTimePer multiplies by it, and by the channel count
// for the stereo benchmarks.
constexpr int blockSize = 512;
constexpr int numChannels = 2;
constexpr double sampleRate = 48000.0;

using StereoBlock = std::array<std::vector<float>, numChannels>;

// A sine per channel with a little noise on top, peaking near `peak`.
StereoBlock testBlock (float peak)
{
    // A fixed seed, so every call yields the same block and every benchmark sees the same noise.
    juce::Random random (1);
    StereoBlock block;
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < blockSize; ++i)
        {
            // Frequencies are in cycles per sample: 0.013 for channel 0 (624 Hz at 48 kHz) and
            // 0.017 for channel 1 (816 Hz). The 0.9 sine plus 0.1 noise in [-1, 1] never exceeds
            // `peak` in magnitude.
            const float phase = juce::MathConstants<float>::twoPi * (float)i * (0.013f + 0.004f * (float)ch);
            block[(size_t)ch].push_back (
                peak * (0.9f * std::sin (phase) + 0.1f * (random.nextFloat() * 2.0f - 1.0f)));
        }
    return block;
}

// Shows the mean time of one processed value (one sample, or one sample of one channel): an inverted rate
// counter, which the console prints in seconds with an SI prefix ("148ns").
void reportTimePer (benchmark::State& state, const char* counterName, int valuesPerIteration)
{
    // For example, 1000 iterations of a stereo 512-sample block count 1,024,000 values; kIsRate
    // divides that by the elapsed time and kInvert turns the rate into seconds per value.
    const auto values = (double)state.iterations() * valuesPerIteration;
    state.SetItemsProcessed ((int64_t)values);
    state.counters[counterName] =
        benchmark::Counter (values, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void oversampledClipper (benchmark::State& state, float peak, float threshold)
{
    const juce::ScopedNoDenormals noDenormals; // as in the processor
    OversampledClipper clipper;
    const StereoBlock input = testBlock (peak);
    StereoBlock output{std::vector<float> (blockSize), std::vector<float> (blockSize)};

    for (auto _ : state)
    {
        // Sample-major order, both channels at each index in turn, as runAudioPass calls the
        // clipper.
        for (size_t i = 0; i < blockSize; ++i)
            for (int ch = 0; ch < numChannels; ++ch)
                output[(size_t)ch][i] = clipper.processSample (ch, input[(size_t)ch][i], threshold, 0.5f);
        // Forces the output writes to be kept, so the loop is not optimised away.
        benchmark::ClobberMemory();
    }

    reportTimePer (state, "time_per_sample_and_channel", blockSize * numChannels);
}

// The block form on the same material, one block per channel.
void oversampledClipperBlock (benchmark::State& state, float peak, float threshold)
{
    const juce::ScopedNoDenormals noDenormals; // as in the processor
    OversampledClipper clipper;
    const StereoBlock input = testBlock (peak);
    // The block form takes one threshold per sample; a constant vector gives the single threshold
    // of the per-sample form.
    const std::vector<float> thresholds (blockSize, threshold);
    StereoBlock output{std::vector<float> (blockSize), std::vector<float> (blockSize)};

    for (auto _ : state)
    {
        // Channel-major order: the whole block for channel 0, then for channel 1, as runAudioChunk
        // calls it.
        for (int ch = 0; ch < numChannels; ++ch)
            clipper.processBlock (ch, input[(size_t)ch].data(), thresholds.data(), 0.5f,
                                  output[(size_t)ch].data(), blockSize);
        benchmark::ClobberMemory();
    }

    reportTimePer (state, "time_per_sample_and_channel", blockSize * numChannels);
}

void dustTail (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals; // as in the processor
    DustGenerator generator;
    generator.prepare (sampleRate);
    // Channel 0 only, because the tail is processed as one stream here.
    const std::vector<float> input = testBlock (0.8f)[0];
    float tail = 0.0f;

    for (auto _ : state)
    {
        // At 120 BPM a quarter note lasts 0.5 s, so a sixteenth is 0.125 s, which is 6000 samples
        // at 48 kHz.
        generator.setTailDelay (6000.0f); // a sixteenth note at 120 BPM
        for (float sample : input)
            tail = generator.processTail (sample);
        // Only the last return value is kept; passing it here keeps the calls from being
        // discarded.
        benchmark::DoNotOptimize (tail);
    }

    reportTimePer (state, "time_per_sample", blockSize);
}

void dustTailBlock (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals; // as in the processor
    DustGenerator generator;
    generator.prepare (sampleRate);
    const std::vector<float> input = testBlock (0.8f)[0];
    std::vector<float> tail (input.size());

    for (auto _ : state)
    {
        generator.setTailDelay (6000.0f); // a sixteenth note at 120 BPM
        // Restores the input before each in-place run, so every iteration starts from the same
        // material. This copy is inside the timed loop.
        tail = input;
        // The same pointer is passed as input and output, so the tail is processed in place.
        generator.processTailBlock (tail.data(), tail.data(), blockSize);
        benchmark::DoNotOptimize (tail.data());
    }

    reportTimePer (state, "time_per_sample", blockSize);
}

void dustCrackle (benchmark::State& state, float dustAmount)
{
    const juce::ScopedNoDenormals noDenormals; // as in the processor
    DustGenerator generator;
    generator.prepare (sampleRate);
    StereoBlock output{std::vector<float> (blockSize), std::vector<float> (blockSize)};

    for (auto _ : state)
    {
        // No input signal: the crackle depends only on the dust amount and the generator's own
        // state.
        for (int i = 0; i < blockSize; ++i)
            for (int ch = 0; ch < numChannels; ++ch)
                output[(size_t)ch][(size_t)i] = generator.nextCrackle (ch, dustAmount);
        benchmark::ClobberMemory();
    }

    reportTimePer (state, "time_per_sample_and_channel", blockSize * numChannels);
}
void dustCrackleBlock (benchmark::State& state, float dustAmount)
{
    const juce::ScopedNoDenormals noDenormals; // as in the processor
    DustGenerator generator;
    generator.prepare (sampleRate);
    const std::vector<float> dust (blockSize, dustAmount);
    StereoBlock output{std::vector<float> (blockSize), std::vector<float> (blockSize)};
    // The block form takes an array of channel pointers and fills both channels in one call.
    float* const channels[] = {output[0].data(), output[1].data()};

    for (auto _ : state)
    {
        generator.nextCrackleBlock (channels, numChannels, dust.data(), blockSize);
        benchmark::ClobberMemory();
    }

    reportTimePer (state, "time_per_sample_and_channel", blockSize * numChannels);
}
} // namespace

// Below the threshold nothing is clipped; driven, most values pay for a tangent in both phases.
BENCHMARK_CAPTURE (oversampledClipper, quiet, 0.4f, 1.0f);
BENCHMARK_CAPTURE (oversampledClipper, driven, 1.8f, 0.5f);
// The block forms take the same arguments, so each pair compares directly.
BENCHMARK_CAPTURE (oversampledClipperBlock, quiet, 0.4f, 1.0f);
BENCHMARK_CAPTURE (oversampledClipperBlock, driven, 1.8f, 0.5f);
BENCHMARK (dustTail);
BENCHMARK (dustTailBlock);
// Dust amounts of 0.2 and 1.0.
BENCHMARK_CAPTURE (dustCrackle, defaultDust, 0.2f);
BENCHMARK_CAPTURE (dustCrackle, fullDust, 1.0f);
BENCHMARK_CAPTURE (dustCrackleBlock, defaultDust, 0.2f);
BENCHMARK_CAPTURE (dustCrackleBlock, fullDust, 1.0f);
