// The audio pass: each processed channel through the chain, in place, reading its control values from the
// control pass. Dry delay, Punch drive into the oversampled clipper, Dust crackle, Squeeze, Tilt and the
// high-pass on the processed-minus-dry difference, the final clip. Two forms with the same results to the
// bit: the plain one, sample by sample as the algorithm reads, and the blockwise one that processBlock uses.

#include "processor/ChainArithmetic.h"
#include "processor/FourLanes.h"
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <type_traits>

using namespace chain;

namespace
{
// The Dust smoother ramps one way within a block, so its two ends tell whether any sample has Dust.
bool anyDust (const float* dust, int numSamples) noexcept
{
    return std::max (dust[numSamples - 1], dust[0]) > 0.0f;
}
} // namespace

void MorvelianAudioProcessor::runAudioPass (juce::AudioBuffer<float>& buffer, BlockExtent block,
                                            Heard heard) noexcept
{
    const int n = block.numSamples;
    const float* const* control = controlBuffer.getArrayOfReadPointers();
    const bool dustActive = anyDust (control[dustAmount], n);
    const int length = (int)dryDelay[0].size();

    float* const* channels = buffer.getArrayOfWritePointers();

    for (int i = 0; i < n; ++i)
    {
        const int writeSlot = dryDelayWriteIndex;
        const int readSlot = (writeSlot - OversampledClipper::latencySamples + length) % length;
        dryDelayWriteIndex = (writeSlot + 1) % length;

        const float punch = control[punchAmount][i];
        const float dust = control[dustAmount][i];

        for (int c = 0; c < block.numChannels; ++c)
        {
            const float in = channels[c][i];
            dryDelay[(size_t)c][(size_t)writeSlot] = in;
            const float dry = dryDelay[(size_t)c][(size_t)readSlot];

            const float driven = punchDriven (in, punch, control[transientAmount][i]);
            float y = oversampledClipper.processSample (c, driven, punchThreshold (punch), punchKnee);

            if (dustActive)
                y = y + scaledCrackle (dustGenerator.nextCrackle (c, dust), dust, control[dustTailLevel][i]);

            const float z =
                squeezeSample (y, control[squeezeGain][i], control[squeezeMix][i], control[squeezeNorm][i]);

            const int ch = juce::jlimit (0, 1, c);
            const float out = tiltRestoreAndClip (z - dry, dry, tiltLowState[ch], dcState[ch], tiltCoeff,
                                                  dcCoeff, control[tiltLowGain][i], control[tiltHighGain][i]);
            channels[c][i] = heard == Heard::processed ? out : dry;
        }
    }
}

void MorvelianAudioProcessor::runAudioPassBlockwise (juce::AudioBuffer<float>& buffer, BlockExtent block,
                                                     Heard heard) noexcept
{
    const int n = block.numSamples;
    const bool dustActive = anyDust (controlBuffer.getReadPointer (dustAmount), n);

    for (int start = 0; start < n; start += audioChunkLength)
        runAudioChunk (buffer.getArrayOfWritePointers(), block.numChannels, start,
                       std::min (audioChunkLength, n - start), dustActive, heard);
}

// runAudioPass for a run of samples, one step at a time for all of them instead of one sample at a time
// through all steps. Every stage with state (dry delay, clipper, crackle, Tilt, high-pass) still takes its
// samples in order, each channel through its own state; the clipper and the crackle source have block forms
// that give what their single calls give, and the crackle's draws keep their order (sample by sample, channel
// 0 first). All inputs are read before the first output is written over them.
void MorvelianAudioProcessor::runAudioChunk (float* const* channels, int numChannels, int start,
                                             int numSamples, bool dustActive, Heard heard) noexcept
{
    constexpr int latency = OversampledClipper::latencySamples;
    const int n = numSamples;
    const auto controlAt = [this, start] (int channel)
    { return controlBuffer.getReadPointer (channel, start); };
    const float* const punch = controlAt (punchAmount);
    const float* const transient = controlAt (transientAmount);
    auto& scratch = audioScratch;

    for (int j = 0; j < n; ++j)
        scratch.threshold[j] = punchThreshold (punch[j]);

    const int writeSlot = dryDelayWriteIndex;
    jassert ((int)dryDelay[0].size() == dryDelayLength);

    for (int c = 0; c < numChannels; ++c)
    {
        const float* const in = channels[c] + start;
        float* const dry = scratch.dry[c];
        float* const line = dryDelay[(size_t)c].data();

        // The dry path: sample j reads what sample j - 48 wrote, from the line or from this chunk.
        for (int j = 0; j < std::min (n, latency); ++j)
            dry[j] = line[(writeSlot + 1 + j) % dryDelayLength];
        for (int j = latency; j < n; ++j)
            dry[j] = in[j - latency];
        for (int j = std::max (0, n - dryDelayLength); j < n; ++j)
            line[(writeSlot + j) % dryDelayLength] = in[j];

        float* const y = scratch.processed[c];
        for (int j = 0; j < n; ++j)
            y[j] = punchDriven (in[j], punch[j], transient[j]);
        oversampledClipper.processBlock (c, y, scratch.threshold, punchKnee, y, n);
    }
    dryDelayWriteIndex = (writeSlot + n) % dryDelayLength;

    if (dustActive)
    {
        const float* const dust = controlAt (dustAmount);
        const float* const tail = controlAt (dustTailLevel);
        float* const crackle[] = {scratch.crackle[0], scratch.crackle[1]};
        dustGenerator.nextCrackleBlock (crackle, numChannels, dust, n);

        for (int c = 0; c < numChannels; ++c)
            for (int j = 0; j < n; ++j)
                scratch.processed[c][j] =
                    scratch.processed[c][j] + scaledCrackle (crackle[c][j], dust[j], tail[j]);
    }

    const float* const gain = controlAt (squeezeGain);
    const float* const mix = controlAt (squeezeMix);
    const float* const norm = controlAt (squeezeNorm);
    for (int c = 0; c < numChannels; ++c)
    {
        float* const y = scratch.processed[c];
        const float* const dry = scratch.dry[c];
        int j = 0;
        for (; j + 4 <= n; j += 4)
        {
            storeFour (y + j, squeezeSample (loadFour (y + j), loadFour (gain + j), loadFour (mix + j),
                                             loadFour (norm + j)) -
                                  loadFour (dry + j));
        }
        for (; j < n; ++j)
            y[j] = squeezeSample (y[j], gain[j], mix[j], norm[j]) - dry[j];
    }

    // Each channel's Tilt and high-pass states form a chain from sample to sample; the channels' chains are
    // independent, so both advance in one loop, their states held in locals that the writes cannot touch.
    const float* const lowGain = controlAt (tiltLowGain);
    const float* const highGain = controlAt (tiltHighGain);
    const auto restore = [&] (auto channelCount)
    {
        const float tiltK = tiltCoeff, dcK = dcCoeff;
        float low[2] = {tiltLowState[0], tiltLowState[1]};
        float dc[2] = {dcState[0], dcState[1]};

        for (int j = 0; j < n; ++j)
            for (int c = 0; c < channelCount(); ++c)
                channels[c][start + j] =
                    tiltRestoreAndClip (scratch.processed[c][j], scratch.dry[c][j], low[c], dc[c], tiltK, dcK,
                                        lowGain[j], highGain[j]);

        for (int c = 0; c < channelCount(); ++c)
        {
            tiltLowState[c] = low[c];
            dcState[c] = dc[c];
        }
    };
    if (numChannels == 2)
        restore (std::integral_constant<int, 2>{});
    else
        restore (std::integral_constant<int, 1>{});

    // Bypassed, the host hears the dry path alone; the chain above has still advanced.
    if (heard == Heard::dry)
        for (int c = 0; c < numChannels; ++c)
            std::copy (scratch.dry[c], scratch.dry[c] + n, channels[c] + start);
}
