#include "host/HostedPlugin.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Set = juce::AudioChannelSet;

// The host's transport: playing at a fixed tempo.
class PlayingTransport : public juce::AudioPlayHead
{
public:
    explicit PlayingTransport (double bpmToReport)
        : bpm (bpmToReport)
    {
    }

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo position;
        position.setIsPlaying (true);
        position.setBpm (bpm);
        position.setTimeInSamples (samplePosition);
        return position;
    }

    double bpm;
    juce::int64 samplePosition = 0;
};

// Noise bursts on the beat over a low tone, loud enough to reach the clippers.
void fillWithDrums (juce::AudioBuffer<float>& buffer, juce::int64 firstSample, double sampleRate,
                    juce::Random& random)
{
    const auto beat = (juce::int64) (sampleRate * 60.0 / 128.0);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto t = firstSample + i;
        const float hit = 0.9f * std::exp (-(float)(t % beat) / (0.04f * (float)sampleRate));
        const float tone =
            0.1f * std::sin (2.0f * juce::MathConstants<float>::pi * 80.0f * (float)t / (float)sampleRate);
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.setSample (c, i, hit * (random.nextFloat() * 2.0f - 1.0f) + tone);
    }
}

struct HostedCase
{
    double sampleRate;
    Set layout;
};

TEST (HostedProcessing, ProcessesMonoAndStereoAtCommonRatesWithAHostTempo)
{
    const HostedCase cases[] = {
        {44100.0, Set::stereo()},
        {48000.0, Set::stereo()},
        {44100.0, Set::mono()},
        {48000.0, Set::mono()},
    };
    constexpr int maximumBlockSize = 1024;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz, " + c.layout.getDescription());
        auto instance = hosted::load (c.sampleRate, maximumBlockSize);
        ASSERT_NE (instance, nullptr);

        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.layout);
        layout.outputBuses.add (c.layout);
        instance->releaseResources();
        ASSERT_TRUE (instance->setBusesLayout (layout));

        PlayingTransport transport (128.0);
        instance->setPlayHead (&transport);
        for (const auto* name : {"Punch", "Dust", "Squeeze"})
            hosted::parameterNamed (*instance, name)->setValueNotifyingHost (0.8f);

        instance->prepareToPlay (c.sampleRate, maximumBlockSize);
        EXPECT_TRUE (hosted::runMessageLoopUntil ([&] { return instance->getLatencySamples() == 48; }))
            << "latency " << instance->getLatencySamples();

        juce::Random random (11);
        juce::MidiBuffer midi;
        const int numChannels = c.layout.size();
        const auto total = (juce::int64) (c.sampleRate * 3.0);
        double energy = 0.0;
        float peak = 0.0f;
        bool finite = true;

        while (transport.samplePosition < total)
        {
            const bool first = transport.samplePosition == 0;
            juce::AudioBuffer<float> buffer (numChannels,
                                             first ? 256 : 1 + random.nextInt (maximumBlockSize));
            fillWithDrums (buffer, transport.samplePosition, c.sampleRate, random);
            instance->processBlock (buffer, midi);

            // The first samples out are the 48-sample delay's silence, though the input starts on a hit.
            if (first)
                EXPECT_LT (buffer.getMagnitude (0, 24), 0.05f);

            for (int ch = 0; ch < numChannels; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                {
                    const float sample = buffer.getSample (ch, i);
                    finite = finite && std::isfinite (sample);
                    peak = std::max (peak, std::abs (sample));
                    energy += (double)sample * sample;
                }
            transport.samplePosition += buffer.getNumSamples();
        }

        EXPECT_TRUE (finite);
        EXPECT_LE (peak, 1.0f);
        EXPECT_GT (energy, 0.0) << "the plug-in passes audio on";
        EXPECT_EQ (instance->getLatencySamples(), 48);

        instance->releaseResources();
        instance->setPlayHead (nullptr);
    }
}

} // namespace
