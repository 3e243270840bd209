#pragma once

#include "processor/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <vector>

// Shared pieces for the tests that run audio through the processor in-process.
namespace processing
{
// Multichannel audio held by the test, processed in place block by block.
using Signal = std::vector<std::vector<float>>;

// A host transport with a tempo, with no tempo, or with no position at all.
class FakePlayHead : public juce::AudioPlayHead
{
public:
    enum class Kind
    {
        tempo,
        positionWithoutTempo,
        noPosition
    };

    explicit FakePlayHead (Kind kindToReport = Kind::positionWithoutTempo, double bpmToReport = 120.0)
        : kind (kindToReport)
        , bpm (bpmToReport)
    {
    }

    static FakePlayHead withTempo (double bpm) { return FakePlayHead (Kind::tempo, bpm); }

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (kind == Kind::noPosition)
            return {};

        PositionInfo position;
        position.setIsPlaying (true);
        if (kind == Kind::tempo)
            position.setBpm (bpm);
        return position;
    }

    Kind kind;
    double bpm;
};

// Sets a parameter to a value in percent through the parameter itself, as a host or the editor would.
inline void setPercent (MorvelianAudioProcessor& processor, const char* parameterID, float percent)
{
    auto* parameter =
        dynamic_cast<juce::AudioParameterFloat*> (processor.parameterTree.getParameter (parameterID));
    jassert (parameter != nullptr);
    *parameter = percent;
}

struct Settings
{
    float punch;
    float dust;
    float squeeze;
    float tilt;
};

// Every control well away from its default and Tilt below the middle: the whole chain at work.
inline constexpr Settings lively{70.0f, 60.0f, 80.0f, -30.0f};

inline void applySettings (MorvelianAudioProcessor& processor, const Settings& settings)
{
    setPercent (processor, "PUNCH", settings.punch);
    setPercent (processor, "DUST", settings.dust);
    setPercent (processor, "SQUEEZE", settings.squeeze);
    setPercent (processor, "TILT", settings.tilt);
}

// A processor with the given bus layout (1 or 2 channels), settings and preparation.
inline std::unique_ptr<MorvelianAudioProcessor> makePrepared (double sampleRate, int maximumBlockSize,
                                                              int numChannels, const Settings& settings)
{
    auto processor = std::make_unique<MorvelianAudioProcessor>();
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor->setBusesLayout (layout);
    applySettings (*processor, settings);
    processor->prepareToPlay (sampleRate, maximumBlockSize);
    return processor;
}

enum class Bypass
{
    off,
    on
};

// One block through the processor, as a host calls it with its bypass off or on.
inline void runBlock (juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer,
                      juce::MidiBuffer& midi, Bypass bypass)
{
    if (bypass == Bypass::on)
        processor.processBlockBypassed (buffer, midi);
    else
        processor.processBlock (buffer, midi);
}

// Runs one block of samples [start, start + length) of every channel of the signal through the processor, as
// a host does with its bypass off or on.
inline void processRange (juce::AudioProcessor& processor, Signal& signal, int start, int length,
                          Bypass bypass = Bypass::off)
{
    std::vector<float*> channels;
    for (auto& channel : signal)
        channels.push_back (channel.data());

    juce::AudioBuffer<float> buffer (channels.data(), (int)channels.size(), start, length);
    juce::MidiBuffer midi;
    runBlock (processor, buffer, midi, bypass);
}

// Processes the whole signal in place, in blocks whose sizes repeat the given pattern.
inline void processInBlocks (juce::AudioProcessor& processor, Signal& signal,
                             const std::vector<int>& blockSizes)
{
    const int total = (int)signal[0].size();
    size_t next = 0;

    for (int start = 0; start < total;)
    {
        const int length = std::min (blockSizes[next++ % blockSizes.size()], total - start);
        processRange (processor, signal, start, length);
        start += length;
    }
}

// The signal as a new processor gives it back: a bus layout of the signal's channels (1 or 2), the settings,
// prepared for maximumBlockSize, fed in blocks whose sizes repeat the pattern.
inline Signal processedByNewProcessor (Signal signal, double sampleRate, int maximumBlockSize,
                                       const Settings& settings, const std::vector<int>& blockSizes)
{
    auto processor = makePrepared (sampleRate, maximumBlockSize, (int)signal.size(), settings);
    processInBlocks (*processor, signal, blockSizes);
    return signal;
}

// Decaying noise bursts on the beat with a quieter off-beat and a low hum underneath: something like drums.
inline Signal drumLikeSignal (double sampleRate, double seconds, int numChannels, double bpm = 120.0,
                              juce::int64 seed = 1)
{
    juce::Random random (seed);
    const int total = (int)(sampleRate * seconds);
    const int beat = (int)(sampleRate * 60.0 / bpm);
    Signal signal ((size_t)numChannels, std::vector<float> ((size_t)total));

    for (int i = 0; i < total; ++i)
    {
        const int sinceBeat = i % beat;
        const int sinceOffBeat = (i + beat / 2) % beat;
        const float hit = 0.8f * std::exp (-(float)sinceBeat / (0.03f * (float)sampleRate));
        const float offHit = 0.25f * std::exp (-(float)sinceOffBeat / (0.01f * (float)sampleRate));
        const float hum =
            0.02f * std::sin (2.0f * juce::MathConstants<float>::pi * 55.0f * (float)i / (float)sampleRate);

        for (auto& channel : signal)
            channel[(size_t)i] = (hit + offHit) * (random.nextFloat() * 2.0f - 1.0f) + hum;
    }
    return signal;
}

// Start times, in seconds, of the passages that shapeIntoPassages lays over a signal.
struct Passages
{
    double gap;         // silence
    double quiet;       // -48 dB, for Squeeze
    double loud;        // +8 dB, for the clippers
    double longSilence; // long enough for the followers to decay into the denormal range
    double end;         // back to the signal as it was
};

// Silences, a quiet passage and an overdriven one, with channel 1 quieter than channel 0 throughout.
inline void shapeIntoPassages (Signal& signal, double sampleRate, Passages passages)
{
    const auto at = [sampleRate] (double time) { return (size_t)(time * sampleRate); };

    for (size_t c = 0; c < signal.size(); ++c)
        for (size_t i = 0; i < signal[c].size(); ++i)
        {
            auto& sample = signal[c][i];
            if (i >= at (passages.gap) && i < at (passages.quiet))
                sample = 0.0f;
            else if (i >= at (passages.quiet) && i < at (passages.loud))
                sample *= 0.004f;
            else if (i >= at (passages.loud) && i < at (passages.longSilence))
                sample *= 2.5f;
            else if (i >= at (passages.longSilence) && i < at (passages.end))
                sample = 0.0f;
            if (c == 1)
                sample *= 0.6f;
        }
}

} // namespace processing
