#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int numChannels = 2;
constexpr double tempoBpm = 120.0;

// A transport playing at 120 BPM.
class Transport : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo position;
        position.setIsPlaying (true);
        position.setBpm (tempoBpm);
        return position;
    }
};

// Four seconds of drum-like material: noise bursts decaying on every beat and a softer one between.
juce::AudioBuffer<float> drumLoop()
{
    juce::Random random (5);
    const int length = (int)(sampleRate * 4.0);
    const int beat = (int)(sampleRate * 60.0 / tempoBpm);
    juce::AudioBuffer<float> loop (numChannels, length);

    for (int i = 0; i < length; ++i)
    {
        const float kick = 0.8f * std::exp (-(float)(i % beat) / (0.05f * (float)sampleRate));
        const float hat = 0.2f * std::exp (-(float)((i + beat / 2) % beat) / (0.01f * (float)sampleRate));
        for (int ch = 0; ch < numChannels; ++ch)
            loop.setSample (ch, i, (kick + hat) * (random.nextFloat() * 2.0f - 1.0f));
    }
    return loop;
}

void setPercent (MorvelianAudioProcessor& processor, const char* parameterID, float percent)
{
    if (auto* parameter =
            dynamic_cast<juce::AudioParameterFloat*> (processor.parameterTree.getParameter (parameterID)))
        *parameter = percent;
}

// processBlock on the next block of the loop, with all four controls at 50 %. Each iteration also copies
// the block's input into place, as a host would hand it over; that copy is a tiny part of the time.
void processBlock (benchmark::State& state, int blockSize)
{
    MorvelianAudioProcessor processor;
    for (const auto* id : {"PUNCH", "DUST", "SQUEEZE", "TILT"})
        setPercent (processor, id, 50.0f);

    Transport transport;
    processor.setPlayHead (&transport);
    processor.prepareToPlay (sampleRate, blockSize);

    const auto loop = drumLoop();
    juce::AudioBuffer<float> block (numChannels, blockSize);
    juce::MidiBuffer midi;
    int position = 0;

    for (auto _ : state)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            block.copyFrom (ch, 0, loop, ch, position, blockSize);

        processor.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
        benchmark::ClobberMemory();

        position += blockSize;
        if (position + blockSize > loop.getNumSamples())
            position = 0;
    }

    processor.setPlayHead (nullptr);

    // Both as rates over CPU time: seconds per stereo frame (shown as ns), and audio seconds per CPU second.
    const auto frames = (double)state.iterations() * blockSize;
    state.SetItemsProcessed ((int64_t)frames);
    state.counters["time_per_stereo_frame"] =
        benchmark::Counter (frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_factor"] = benchmark::Counter (frames / sampleRate, benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK_CAPTURE (processBlock, stereo_48k_block_128, 128);
BENCHMARK_CAPTURE (processBlock, stereo_48k_block_512, 512);
