#include "processor/PluginProcessor.h"
#include "processor/ProcessingTestSupport.h"
#include "support/ProcessorInspector.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <ctime>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int numChannels = 2;
constexpr double tempoBpm = 120.0;

enum class Form
{
    plain,
    blockwise
};

// A processor at 48 kHz with all four controls at 50 %, playing at 120 BPM, in the given form.
struct Setup
{
    Setup (int blockSize, Form form)
    {
        processing::applySettings (processor, {50.0f, 50.0f, 50.0f, 50.0f});

        ProcessorInspector{processor}.useBlockwisePasses (form == Form::blockwise);
        processor.setPlayHead (&transport);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    ~Setup() { processor.setPlayHead (nullptr); }

    processing::FakePlayHead transport = processing::FakePlayHead::withTempo (tempoBpm);
    MorvelianAudioProcessor processor;
};

// Walks through four seconds of the tests' drum-like material block by block, as a host would hand the
// blocks over.
struct LoopReader
{
    explicit LoopReader (int size)
        : blockSize (size)
    {
    }

    void copyNextInto (juce::AudioBuffer<float>& block)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            block.copyFrom (ch, 0, loop[(size_t)ch].data() + position, blockSize);

        position += blockSize;
        if (position + blockSize > (int)loop[0].size())
            position = 0;
    }

    const processing::Signal loop = processing::drumLikeSignal (sampleRate, 4.0, numChannels, tempoBpm, 5);
    int blockSize;
    int position = 0;
};

// Both as rates over CPU time: seconds per stereo frame (shown as ns), and audio seconds per CPU second.
void reportPerFrame (benchmark::State& state, int blockSize)
{
    const auto frames = (double)state.iterations() * blockSize;
    state.SetItemsProcessed ((int64_t)frames);
    state.counters["time_per_stereo_frame"] =
        benchmark::Counter (frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_factor"] = benchmark::Counter (frames / sampleRate, benchmark::Counter::kIsRate);
}

// processBlock (or, with the host's bypass on, processBlockBypassed) on the next block of the loop. Each
// iteration also copies the block's input into place; that copy is a tiny part of the time.
void processBlock (benchmark::State& state, int blockSize, Form form,
                   processing::Bypass bypass = processing::Bypass::off)
{
    Setup setup (blockSize, form);
    LoopReader reader (blockSize);
    juce::AudioBuffer<float> block (numChannels, blockSize);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        reader.copyNextInto (block);
        processing::runBlock (setup.processor, block, midi, bypass);
        benchmark::DoNotOptimize (block.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    reportPerFrame (state, blockSize);
}

// CPU time of the calling thread, in nanoseconds: what the other processes on the machine take is not
// counted.
double threadCpuNanoseconds()
{
    timespec now{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double)now.tv_sec * 1.0e9 + (double)now.tv_nsec;
}

// The plain and the blockwise form side by side: each iteration takes the next stretch of the loop (about a
// third of a second of audio, in blocks) through a processor of each form in turn and times each on the
// thread's CPU clock, so that both see the same material and the same machine. Shows both times per stereo
// frame, both real-time factors and the ratio plain / blockwise.
void plainVersusBlockwise (benchmark::State& state, int blockSize)
{
    Setup plain (blockSize, Form::plain);
    Setup blockwise (blockSize, Form::blockwise);
    LoopReader reader (blockSize);
    const int blocksPerStretch = 16384 / blockSize;
    juce::AudioBuffer<float> stretch (numChannels, blocksPerStretch * blockSize);
    juce::MidiBuffer midi;
    double plainNs = 0.0, blockwiseNs = 0.0;

    // Runs the stretch through one processor, block by block, in place.
    const auto process = [&] (MorvelianAudioProcessor& processor, juce::AudioBuffer<float>& audio)
    {
        const double start = threadCpuNanoseconds();
        for (int b = 0; b < blocksPerStretch; ++b)
        {
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), numChannels, b * blockSize,
                                            blockSize);
            processor.processBlock (block, midi);
        }
        benchmark::ClobberMemory();
        return threadCpuNanoseconds() - start;
    };

    juce::AudioBuffer<float> input (numChannels, blockSize);
    juce::AudioBuffer<float> copy (numChannels, stretch.getNumSamples());

    for (auto _ : state)
    {
        for (int b = 0; b < blocksPerStretch; ++b)
        {
            reader.copyNextInto (input);
            for (int ch = 0; ch < numChannels; ++ch)
                stretch.copyFrom (ch, b * blockSize, input, ch, 0, blockSize);
        }
        copy.makeCopyOf (stretch, true);

        plainNs += process (plain.processor, stretch);
        blockwiseNs += process (blockwise.processor, copy);
    }

    const double frames = (double)state.iterations() * blocksPerStretch * blockSize;
    const auto realtimeFactor = [] (double nsPerFrame) { return 1.0e9 / (nsPerFrame * sampleRate); };
    plainNs /= frames;
    blockwiseNs /= frames;

    state.counters["plain_ns_per_frame"] = plainNs;
    state.counters["blockwise_ns_per_frame"] = blockwiseNs;
    state.counters["plain_realtime_factor"] = realtimeFactor (plainNs);
    state.counters["blockwise_realtime_factor"] = realtimeFactor (blockwiseNs);
    state.counters["speedup"] = plainNs / blockwiseNs;
}
} // namespace

// The form processBlock uses, and the plain one it replaces.
BENCHMARK_CAPTURE (processBlock, stereo_48k_block_128, 128, Form::blockwise);
BENCHMARK_CAPTURE (processBlock, stereo_48k_block_512, 512, Form::blockwise);
BENCHMARK_CAPTURE (processBlock, plain_stereo_48k_block_128, 128, Form::plain);
BENCHMARK_CAPTURE (processBlock, plain_stereo_48k_block_512, 512, Form::plain);

// Bypassed, the chain runs on unheard: the cost of an active block and the dry path's copy.
BENCHMARK_CAPTURE (processBlock, bypassed_stereo_48k_block_128, 128, Form::blockwise, processing::Bypass::on);
BENCHMARK_CAPTURE (processBlock, bypassed_stereo_48k_block_512, 512, Form::blockwise, processing::Bypass::on);

BENCHMARK_CAPTURE (plainVersusBlockwise, stereo_48k_block_128, 128);
BENCHMARK_CAPTURE (plainVersusBlockwise, stereo_48k_block_512, 512);
