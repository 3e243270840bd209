/*
 * Drives the plug-in through JUCE's VST3 hosting with a playing transport and drum-like input, at
 * two sample rates in mono and stereo. loadPrepared sets the bus layout, prepares the instance and
 * waits on the message loop until the host reads 48 samples of latency. Each test then feeds
 * blocks while advancing PlayingTransport's samplePosition itself. The first test checks that the
 * output stays finite, within full scale and not silent over 3 s of randomly sized blocks. The
 * second runs a bypass-switched instance beside a never-bypassed one on identical input and
 * compares them bit for bit, block by block.
 */
#include "host/HostedPlugin.h"
#include "support/SameBits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using Set = juce::AudioChannelSet;

// The host's transport: playing at a fixed tempo.
class PlayingTransport : public juce::AudioPlayHead
{
public:
    // Reports itself as playing at bpm, at whatever samplePosition the test has set; nothing
    // advances it but the test loop.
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
    // Samples per beat at 128 BPM, truncated: 22500 at 48 kHz, 20671 at 44.1 kHz.
    const auto beat = (juce::int64) (sampleRate * 60.0 / 128.0);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto t = firstSample + i;
        // Decays with a 40 ms time constant from each beat: 0.9 on the beat, about 0.33 after 1920
        // samples at 48 kHz.
        const float hit = 0.9f * std::exp (-(float)(t % beat) / (0.04f * (float)sampleRate));
        const float tone =
            0.1f * std::sin (2.0f * juce::MathConstants<float>::pi * 80.0f * (float)t / (float)sampleRate);
        // Each channel draws its own noise sample, so the channels differ while sharing the 80 Hz
        // tone; a fixed seed and block sequence give the same input every run.
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.setSample (c, i, hit * (random.nextFloat() * 2.0f - 1.0f) + tone);
    }
}

struct HostedCase
{
    double sampleRate;
    Set layout;
};

// A loaded instance on the given layout, prepared, once the host has read its 48 samples of latency.
std::unique_ptr<juce::AudioPluginInstance> loadPrepared (double sampleRate, Set set, int maximumBlockSize)
{
    auto instance = hosted::load (sampleRate, maximumBlockSize);
    if (instance == nullptr)
        return nullptr;

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    // The layout is changed with the instance released, then it is prepared again for that layout.
    instance->releaseResources();
    EXPECT_TRUE (instance->setBusesLayout (layout));

    instance->prepareToPlay (sampleRate, maximumBlockSize);
    // The latency reaches the hosted instance through the message loop, so the loop runs until it
    // reads 48; if it never does, the last value read is reported.
    EXPECT_TRUE (hosted::runMessageLoopUntil ([&] { return instance->getLatencySamples() == 48; }))
        << "latency " << instance->getLatencySamples();
    return instance;
}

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
        auto instance = loadPrepared (c.sampleRate, c.layout, maximumBlockSize);
        ASSERT_NE (instance, nullptr);

        PlayingTransport transport (128.0);
        // The instance keeps this pointer; it is cleared at the end of the iteration, before
        // transport goes out of scope.
        instance->setPlayHead (&transport);
        for (const auto* name : {"Punch", "Dust", "Squeeze"})
            hosted::parameterNamed (*instance, name)->setValueNotifyingHost (0.8f);

        // Fixed seed, so block sizes and noise repeat on every run.
        juce::Random random (11);
        juce::MidiBuffer midi;
        const int numChannels = c.layout.size();
        // Three seconds of input: 132300 samples at 44.1 kHz, 144000 at 48 kHz.
        const auto total = (juce::int64) (c.sampleRate * 3.0);
        double energy = 0.0;
        float peak = 0.0f;
        bool finite = true;

        while (transport.samplePosition < total)
        {
            const bool first = transport.samplePosition == 0;
            // The first block is a fixed 256 samples so that the latency check below has its 24
            // samples; later blocks take 1 to 1024 samples, nextInt giving 0 to 1023.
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
            // Advanced after the block, so during processBlock the play head reported the block's
            // first sample.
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

// The host's own bypass ("byps", the client's "Bypass"): the bypassed audio stays 48 samples late, as the
// host compensates, and once bypass ends the plug-in sounds exactly as one that was never bypassed.
TEST (HostedProcessing, BypassKeepsTheLatencyAndTheChainRunsOnUnderneath)
{
    constexpr double sampleRate = 48000.0;
    constexpr int maximumBlockSize = 512;
    constexpr int latency = 48;
    // Four sizes against a bypass pattern of twelve: as 12 is a multiple of 4, each pattern step
    // always gets the same size, and 60 blocks run the pattern five times over 13575 samples.
    const int sizes[] = {512, 100, 37, 256};
    const bool bypassed[] = {false, false, true, true, false, true, false, false, true, true, true, false};

    for (const auto set : {Set::stereo(), Set::mono()})
    {
        SCOPED_TRACE (set.getDescription());
        auto switched = loadPrepared (sampleRate, set, maximumBlockSize);
        // Set up the same way; only switched ever has its bypass moved, so uninterrupted gives the
        // never-bypassed output to compare against.
        auto uninterrupted = loadPrepared (sampleRate, set, maximumBlockSize);
        ASSERT_NE (switched, nullptr);
        ASSERT_NE (uninterrupted, nullptr);
        auto* bypass = switched->getBypassParameter();
        ASSERT_NE (bypass, nullptr);
        ASSERT_EQ (bypass->getName (100), "Bypass");

        PlayingTransport transport (128.0);
        // Both share one transport and process each block at the same position.
        for (auto* instance : {switched.get(), uninterrupted.get()})
        {
            instance->setPlayHead (&transport);
            for (const auto* name : {"Punch", "Dust", "Squeeze"})
                hosted::parameterNamed (*instance, name)->setValueNotifyingHost (0.8f);
        }

        // The whole input so far, to read the bypassed output's expected samples from.
        std::vector<std::vector<float>> input ((size_t)set.size());
        juce::Random random (3);
        juce::MidiBuffer midi;

        for (int b = 0; b < 60; ++b)
        {
            const bool isBypassed = bypassed[(size_t)b % std::size (bypassed)];
            // Set before the block, so the switch takes effect in it.
            bypass->setValueNotifyingHost (isBypassed ? 1.0f : 0.0f);

            const int length = sizes[(size_t)b % std::size (sizes)];
            juce::AudioBuffer<float> output (set.size(), length);
            fillWithDrums (output, transport.samplePosition, sampleRate, random);
            // The copy is made before either instance processes in place, so both get identical
            // input.
            juce::AudioBuffer<float> reference (output);
            for (int ch = 0; ch < set.size(); ++ch)
                input[(size_t)ch].insert (input[(size_t)ch].end(), output.getReadPointer (ch),
                                          output.getReadPointer (ch) + length);

            switched->processBlock (output, midi);
            uninterrupted->processBlock (reference, midi);

            // Bypassed: the input 48 samples late. Otherwise: what the never bypassed instance gives.
            juce::AudioBuffer<float> expected (reference);
            // Worked example: at stream position 100 the expected sample is input[52], and any
            // position below 48 expects 0 from the delay's initial silence. The history already
            // holds this block, so at - 48 is always in range.
            if (isBypassed)
                for (int ch = 0; ch < set.size(); ++ch)
                    for (int i = 0; i < length; ++i)
                    {
                        const auto at = (size_t)(transport.samplePosition + i);
                        expected.setSample (
                            ch, i, at < (size_t)latency ? 0.0f : input[(size_t)ch][at - (size_t)latency]);
                    }

            // The first difference is enough: the instances are released below either way.
            const auto same =
                testsupport::sameBits (output.getArrayOfReadPointers(), expected.getArrayOfReadPointers(),
                                       (size_t)set.size(), (size_t)length, (size_t)transport.samplePosition);
            EXPECT_TRUE (same) << (isBypassed ? "bypassed" : "active") << " block " << b;
            // Stopping at the first difference keeps one failure from repeating over every later
            // block.
            if (!same)
                break;
            transport.samplePosition += length;
        }

        // The host still reads the same latency, bypassed or not.
        hosted::runMessageLoopUntil ([] { return false; }, 100);
        EXPECT_EQ (switched->getLatencySamples(), latency);

        for (auto* instance : {switched.get(), uninterrupted.get()})
        {
            // Released and unhooked before transport, which both instances point to, goes out of
            // scope.
            instance->releaseResources();
            instance->setPlayHead (nullptr);
        }
    }
}

} // namespace
