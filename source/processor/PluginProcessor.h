#pragma once

#include "processor/DustGenerator.h"
#include "processor/OversampledClipper.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <vector>

class MorvelianAudioProcessor : public juce::AudioProcessor
{
public:
    MorvelianAudioProcessor();
    ~MorvelianAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    juce::AudioProcessorValueTreeState parameterTree;

private:
    using LinearSmoothedValue = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    // The part of a block that the control and audio passes work on; empty when there is nothing to do.
    struct BlockExtent
    {
        int numSamples = 0;
        int numChannels = 0;

        bool isEmpty() const noexcept { return numSamples <= 0 || numChannels <= 0; }
    };

    // What the host hears of a block: the chain's output, or while bypassed the dry path alone, which keeps
    // the reported latency. The chain runs on underneath either way.
    enum class Heard
    {
        processed,
        dry
    };

    // Per-sample control values of a block, one channel of controlBuffer each.
    enum ControlChannel : int
    {
        punchAmount,
        dustAmount,
        transientAmount,
        dustTailLevel,
        squeezeGain,
        squeezeMix,
        squeezeNorm,
        tiltLowGain,
        tiltHighGain,
        numControlChannels
    };

    std::atomic<float>* punchParam = nullptr;
    std::atomic<float>* dustParam = nullptr;
    std::atomic<float>* squeezeParam = nullptr;
    std::atomic<float>* tiltParam = nullptr;

    // Signal state: initial values here, prepared values from prepareToPlay.
    LinearSmoothedValue punchSmoothed;
    LinearSmoothedValue dustSmoothed;
    LinearSmoothedValue squeezeSmoothed;
    LinearSmoothedValue tiltSmoothed;
    LinearSmoothedValue sixteenthSmoothed;
    double currentSampleRate = 44100.0;

    float fastAttackCoeff = 0.0f;
    float fastReleaseCoeff = 0.0f;
    float slowAttackCoeff = 0.0f;
    float slowReleaseCoeff = 0.0f;
    float baselineCoeff = 0.0f;
    float fastEnvelope = 0.0f;
    float slowEnvelope = 0.0f;
    float baselineDb = 0.0f;

    DustGenerator dustGenerator;

    float levelAttackCoeff = 0.0f;
    float levelReleaseCoeff = 0.0f;
    float boostFallCoeff = 0.0f;
    float boostRiseCoeff = 0.0f;
    float levelEnvelope = 0.0f;
    float boostDb = 0.0f;

    float tiltCoeff = 0.0f;
    float dcCoeff = 0.0f;
    float tiltLowState[2]{};
    float dcState[2]{};

    OversampledClipper oversampledClipper;

    std::array<std::vector<float>, 2> dryDelay;
    int dryDelayWriteIndex = 0;

    juce::AudioBuffer<float> controlBuffer;

    // The blockwise control pass works through a block in chunks of at most this many samples, with this
    // scratch space for the values between its steps: fixed in size, so that no block length makes the audio
    // thread allocate for it.
    static constexpr int controlChunkLength = 256;
    struct ControlChunkScratch
    {
        float squeeze[controlChunkLength]; // smoothed Squeeze
        float tilt[controlChunkLength];    // smoothed Tilt
        float mono[controlChunkLength];    // the detectors' input
        float fastEnvelope[controlChunkLength];
        float slowEnvelope[controlChunkLength];
        float levelEnvelope[controlChunkLength];
        float fastDb[controlChunkLength];
        float slowDb[controlChunkLength];
        float levelDb[controlChunkLength];
        float boostDb[controlChunkLength];
    };
    ControlChunkScratch controlScratch{};

    // The audio pass works through a block in chunks of at most this many samples, with this scratch space:
    // fixed in size, so that no block length makes the audio thread allocate for it.
    static constexpr int audioChunkLength = 256;
    struct AudioChunkScratch
    {
        float threshold[audioChunkLength];
        float dry[2][audioChunkLength];
        float processed[2][audioChunkLength];
        float crackle[2][audioChunkLength];
    };
    AudioChunkScratch audioScratch{};

    // The control and audio passes come in two forms with the same results to the bit: the plain one, sample
    // by sample as the algorithm reads, and the blockwise one, which processBlock uses. Tests switch.
    bool useBlockwisePasses = true;

    bool isPrepared() const noexcept { return !dryDelay[0].empty(); }

    void runChain (juce::AudioBuffer<float>& buffer, Heard heard);

    // BlockSetUp.cpp
    BlockExtent setUpBlock (juce::AudioBuffer<float>& buffer);
    double hostTempoBpm() const;

    // ControlPass.cpp
    void runControlPass (const juce::AudioBuffer<float>& buffer, BlockExtent block) noexcept;
    void runControlPassBlockwise (const juce::AudioBuffer<float>& buffer, BlockExtent block) noexcept;
    void runControlChunk (const juce::AudioBuffer<float>& buffer, int numChannels, int start,
                          int numSamples) noexcept;
    void runDetectors (int numSamples, float* transient, float* gain) noexcept;

    // AudioPass.cpp
    void runAudioPass (juce::AudioBuffer<float>& buffer, BlockExtent block, Heard heard) noexcept;
    void runAudioPassBlockwise (juce::AudioBuffer<float>& buffer, BlockExtent block, Heard heard) noexcept;
    void runAudioChunk (float* const* channels, int numChannels, int start, int numSamples, bool dustActive,
                        Heard heard) noexcept;

    // The followers' and filters' states that the chain carries from block to block, listed once: preparation
    // and overflow recovery clear them, and recovery checks them. The clipper, the dry rings and the Dust
    // generator are cleared by their own calls.
    template <typename Processor>
    static auto carriedStatesOf (Processor& processor) noexcept
    {
        return std::array{&processor.fastEnvelope,    &processor.slowEnvelope, &processor.baselineDb,
                          &processor.levelEnvelope,   &processor.boostDb,      &processor.tiltLowState[0],
                          &processor.tiltLowState[1], &processor.dcState[0],   &processor.dcState[1]};
    }

    bool carriedStateIsFinite() const noexcept;
    void clearCarriedSignalState() noexcept;

    friend struct ProcessorInspector; // white-box access for the tests

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MorvelianAudioProcessor)
};
