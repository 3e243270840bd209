/*
 * Arms a realtime::Probe only around the processing calls and expects it to count no allocations,
 * deallocations or locks once a processor is prepared. The first test shows the probe sees each
 * kind of event. processArmed then feeds blocks with host-like automation, tempo and bypass
 * applied outside the armed scope. The last test shows that only growth past the prepared block
 * size allocates.
 */
#include "processor/ProcessingTestSupport.h"
#include "support/RealTimeProbe.h"

#include <gtest/gtest.h>

#include <limits>
#include <mutex>

namespace
{
using processing::Signal;

// Storing each pointer in a volatile keeps the allocations from being optimised away.
void* volatile keptAlive = nullptr;

TEST (RealTimeSafety, ProbeSeesAllocationsAndLocks)
{
    realtime::Probe probe;
    juce::CriticalSection criticalSection;
    std::mutex mutex;
    {
        const realtime::ArmedScope armed (probe);
        auto block = std::make_unique<int[]> (100);
        keptAlive = block.get();
        juce::HeapBlock<float> heapBlock (100);
        keptAlive = heapBlock.get();

        const juce::ScopedLock lock (criticalSection);
        const std::lock_guard<std::mutex> guard (mutex);
    }

    // These are lower bounds, since the standard and JUCE calls may allocate or lock more than
    // once.
    EXPECT_GE (probe.allocations(), 2);
    EXPECT_GE (probe.deallocations(), 2);
    EXPECT_GE (probe.locks(), 2);
}

// Runs blocks of the given sizes with the probe armed only around processBlock, or processBlockBypassed for
// the blocks the host bypasses.
void processArmed (juce::AudioProcessor& processor, Signal& audio, const std::vector<int>& sizes,
                   realtime::Probe& probe, const std::function<void (int)>& betweenBlocks = {},
                   const std::function<bool (int)>& isBypassed = {})
{
    std::vector<float*> channels;
    for (auto& channel : audio)
        channels.push_back (channel.data());
    juce::MidiBuffer midi;

    int start = 0;
    // The loop stops at the first block that would run past the end of the audio, so a pattern may
    // be longer than the signal.
    for (size_t b = 0; b < sizes.size() && start + sizes[b] <= (int)audio[0].size(); ++b)
    {
        if (betweenBlocks)
            betweenBlocks ((int)b);

        juce::AudioBuffer<float> buffer (channels.data(), (int)channels.size(), start, sizes[b]);
        {
            // The bypass choice and the between-blocks callback run before the scope is armed, so
            // only the processing call itself is counted.
            const auto bypass =
                isBypassed && isBypassed ((int)b) ? processing::Bypass::on : processing::Bypass::off;
            const realtime::ArmedScope armed (probe);
            processing::runBlock (processor, buffer, midi, bypass);
        }
        start += sizes[b];
    }
}

TEST (RealTimeSafety, ProcessingNeitherAllocatesNorLocksOncePrepared)
{
    for (const int numChannels : {1, 2})
    {
        SCOPED_TRACE (numChannels);
        auto processor = processing::makePrepared (48000.0, 512, numChannels, {50.0f, 50.0f, 50.0f, 50.0f});
        auto playHead = processing::FakePlayHead::withTempo (137.0);
        processor->setPlayHead (&playHead);

        // Ordinary audio, a few non-finite samples and a burst too large for the chain's arithmetic.
        auto audio = processing::drumLikeSignal (48000.0, 2.0, numChannels);
        audio[0][3000] = std::numeric_limits<float>::quiet_NaN();
        audio[0][3001] = std::numeric_limits<float>::infinity();
        for (auto& channel : audio)
            for (size_t i = 20000; i < 20010; ++i)
                channel[i] = std::numeric_limits<float>::max();

        std::vector<int> sizes;
        // The seven sizes total 1489 samples, so 200 blocks need 28 × 1489 + 550 = 42242 of the
        // 96000 samples and every block runs. None exceeds the prepared 512, and a zero-length
        // block is included.
        for (int b = 0; b < 200; ++b)
            sizes.push_back (std::vector<int>{512, 1, 37, 0, 128, 511, 300}[(size_t)b % 7]);

        // Automation and tempo changes between blocks, outside the probe, as a host delivers them.
        const auto automate = [&] (int block)
        {
            // Every tenth block sets Dust on multiples of 20 and Tilt otherwise, to block % 100
            // percent.
            if (block % 10 == 0)
                processing::setPercent (*processor, block % 20 == 0 ? "DUST" : "TILT", (float)(block % 100));
            if (block % 30 == 0)
                playHead.bpm = 60.0 + block;
        };

        // The host's bypass on and off in stretches of a few blocks.
        const auto isBypassed = [] (int block) { return block % 11 >= 6; };

        realtime::Probe probe;
        processArmed (*processor, audio, sizes, probe, automate, isBypassed);
        // The play head is declared after the processor, so it is destroyed first at the end of
        // the iteration; the pointer is cleared before that.
        processor->setPlayHead (nullptr);

        EXPECT_EQ (probe.allocations(), 0);
        EXPECT_EQ (probe.deallocations(), 0);
        EXPECT_EQ (probe.locks(), 0);
    }
}

TEST (RealTimeSafety, OnlyABlockLongerThanPreparedAllocates)
{
    auto processor = processing::makePrepared (48000.0, 512, 2, {50.0f, 50.0f, 50.0f, 50.0f});
    auto audio = processing::drumLikeSignal (48000.0, 1.0, 2);

    realtime::Probe growing;
    // A 1024-sample block is twice the prepared 512.
    processArmed (*processor, audio, {1024}, growing);
    EXPECT_GE (growing.allocations(), 1);

    // The grown buffer then serves every block up to its new length.
    realtime::Probe grown;
    // The same audio is fed again from its start, and blocks up to 1024 now fit the grown buffer.
    processArmed (*processor, audio, {1024, 512, 1000, 3}, grown);
    EXPECT_EQ (grown.allocations(), 0);
    EXPECT_EQ (grown.locks(), 0);
}

} // namespace
