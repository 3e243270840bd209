/*
 * Checks that a project's state, saved through JUCE's VST3 hosting, brings back the four controls
 * and bypass in another instance. Values go in and out by name as normalised host values through
 * setValues and valuesOf, and they compare exactly, which the chosen values allow.
 * hosted::componentStateOf and withComponentState split and rebuild the component state. One test
 * uses them to corrupt only the plug-in's block; another compares saved blocks while an audio
 * thread runs.
 */
#include "host/HostedPlugin.h"
#include "support/StateBlocks.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <string>
#include <thread>

namespace
{
// Same order as the entries of HostValues.
const char* const controlNames[] = {"Punch", "Dust", "Squeeze", "Tilt"};

// Normalised values of the four controls, as the host sees them.
using HostValues = std::array<float, 4>;

// Exact in float at every step between host and plug-in, and on the 0.1 grid: 75, 12.5, 50 and -25 %.
constexpr HostValues savedValues{0.75f, 0.125f, 0.5f, 0.375f};
// Differs from savedValues at every index, so any control left unrestored shows.
constexpr HostValues otherValues{0.25f, 0.875f, 0.625f, 1.0f};

void setValues (juce::AudioPluginInstance& instance, const HostValues& values)
{
    for (size_t i = 0; i < values.size(); ++i)
        hosted::parameterNamed (instance, controlNames[i])->setValueNotifyingHost (values[i]);
}

HostValues valuesOf (juce::AudioPluginInstance& instance)
{
    HostValues values{};
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = hosted::parameterNamed (instance, controlNames[i])->getValue();
    return values;
}

TEST (HostedState, ProjectRestoresEveryParameterInAFreshInstance)
{
    auto saver = hosted::load();
    ASSERT_NE (saver, nullptr);
    setValues (*saver, savedValues);
    const auto hostState = hosted::saveState (*saver);

    auto loader = hosted::load();
    ASSERT_NE (loader, nullptr);
    // Set to other values first, so a matching result can only come from the loaded state.
    setValues (*loader, otherValues);
    hosted::loadState (*loader, hostState);

    EXPECT_EQ (valuesOf (*loader), savedValues);
    const char* texts[] = {"75", "12", "50", "-25"}; // 12.5 shows as 12: halves go to the even neighbour
    for (size_t i = 0; i < savedValues.size(); ++i)
        EXPECT_EQ (hosted::parameterNamed (*loader, controlNames[i])->getCurrentValueAsText(), texts[i]);
}

TEST (HostedState, ComponentStateIsOurBlockThenTheClientsTrailer)
{
    auto instance = hosted::load();
    ASSERT_NE (instance, nullptr);
    setValues (*instance, savedValues);

    const auto parts = hosted::componentStateOf (hosted::saveState (*instance));
    ASSERT_TRUE (parts.has_value()) << "no readable component state";
    const auto text = stateblocks::textOf (parts->pluginBlock);
    // The block carries XML text with the controls stored as percentages: Punch at 0.75 is saved
    // as 75.0.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMS>")) << text;
    EXPECT_TRUE (text.contains ("<PARAM id=\"PUNCH\" value=\"75.0\"/>")) << text;
    const std::string trailer (static_cast<const char*> (parts->clientTrailer.getData()),
                               parts->clientTrailer.getSize());
    const std::string marker = "JUCEPrivateData";
    // Longer than the marker, so the suffix taken below is in range and the trailer holds more
    // than the marker alone.
    ASSERT_GT (trailer.size(), marker.size());
    EXPECT_EQ (trailer.substr (trailer.size() - marker.size()), marker);
}

TEST (HostedState, BypassComesBackWithTheProject)
{
    for (const bool bypassed : {true, false})
    {
        SCOPED_TRACE (bypassed ? "bypassed" : "not bypassed");
        auto saver = hosted::load();
        ASSERT_NE (saver, nullptr);
        saver->getBypassParameter()->setValueNotifyingHost (bypassed ? 1.0f : 0.0f);
        setValues (*saver, savedValues);
        const auto hostState = hosted::saveState (*saver);

        auto loader = hosted::load();
        ASSERT_NE (loader, nullptr);
        // The loader starts in the opposite bypass state, so the check below sees the restore.
        loader->getBypassParameter()->setValueNotifyingHost (bypassed ? 0.0f : 1.0f);
        hosted::loadState (*loader, hostState);

        EXPECT_EQ (loader->getBypassParameter()->getValue(), bypassed ? 1.0f : 0.0f);
        EXPECT_EQ (valuesOf (*loader), savedValues);
    }
}

// Only the plug-in's block is broken; the client's trailer stays as it wrote it. Two instances at different
// values take each project: either both keep their values or both take the same ones.
TEST (HostedState, BrokenPluginBlocksChangeNothingOrLoadWhole)
{
    constexpr int numProjects = 300;
    constexpr int blockSize = 256;
    juce::Random random (0x56454c54); // fixed: every run tries the same projects

    auto first = hosted::load();
    auto second = hosted::load();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    setValues (*first, savedValues);
    const auto firstProject = hosted::saveState (*first);
    setValues (*second, otherValues);
    const auto secondProject = hosted::saveState (*second);
    const auto parts = hosted::componentStateOf (firstProject);
    ASSERT_TRUE (parts.has_value()) << "no readable component state";

    // Both instances are prepared so that each can process a silent block after loading, before
    // its values are read.
    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;
    for (auto* instance : {first.get(), second.get()})
        instance->prepareToPlay (44100.0, blockSize);

    int numIgnored = 0, numLoaded = 0;

    for (int i = 0; i < numProjects; ++i)
    {
        // A random corruption of the first project's plug-in block; the hex dump in the trace lets
        // a failing case be reproduced by hand.
        const auto broken = stateblocks::mutated (parts->pluginBlock, random);
        SCOPED_TRACE (stateblocks::hexOf (broken));
        const auto project = hosted::withComponentState (firstProject, {broken, parts->clientTrailer});
        // firstProject has a component state, so rebuilding it cannot come back empty.
        ASSERT_TRUE (project.has_value());

        // Each instance first returns to its own project, so every round starts from known,
        // different values.
        hosted::loadState (*first, firstProject);
        hosted::loadState (*second, secondProject);
        hosted::loadState (*first, *project);
        hosted::loadState (*second, *project);

        for (auto* instance : {first.get(), second.get()})
        {
            audio.clear();
            instance->processBlock (audio, midi);
        }

        const auto firstValues = valuesOf (*first);
        const auto secondValues = valuesOf (*second);

        // A refusal counts only when neither instance moved; a change on one side alone lands in
        // the else branch and fails the equality.
        if (firstValues == savedValues && secondValues == otherValues)
            ++numIgnored;
        else
        {
            ++numLoaded;
            ASSERT_EQ (firstValues, secondValues);
        }
    }

    // Each outcome must happen more than 15 times in 300, so the mutations exercise both refusal
    // and loading.
    EXPECT_GT (numIgnored, numProjects / 20);
    EXPECT_GT (numLoaded, numProjects / 20);
}
// As a host does it: projects load and save on the message thread while the audio thread runs blocks.
TEST (HostedState, ProjectsLoadAndSaveBesideTheAudioThread)
{
    constexpr int numRounds = 50;
    constexpr int blockSize = 256;

    auto instance = hosted::load (44100.0, blockSize);
    ASSERT_NE (instance, nullptr);
    setValues (*instance, savedValues);
    const auto firstProject = hosted::saveState (*instance);
    setValues (*instance, otherValues);
    const auto secondProject = hosted::saveState (*instance);
    const auto firstParts = hosted::componentStateOf (firstProject);
    ASSERT_TRUE (firstParts.has_value()) << "no readable component state";

    instance->prepareToPlay (44100.0, blockSize);
    // Shared with the audio thread: stop ends its loop, and the counter shows that blocks are
    // being processed.
    std::atomic<bool> stop{false};
    std::atomic<int> numBlocksProcessed{0};

    std::thread audioThread (
        [&]
        {
            juce::AudioBuffer<float> audio (2, blockSize);
            juce::MidiBuffer midi;

            while (!stop.load())
            {
                audio.clear();
                instance->processBlock (audio, midi);
                ++numBlocksProcessed;
            }
        });

    // Waits for the first block, so every load and save below overlaps processing.
    while (numBlocksProcessed.load() == 0)
        std::this_thread::yield();

    // Up to the first failure; the audio thread is stopped and joined either way.
    for (int round = 0; round < numRounds && !HasFailure(); ++round)
    {
        hosted::loadState (*instance, firstProject);
        EXPECT_EQ (valuesOf (*instance), savedValues);
        const auto saved = hosted::componentStateOf (hosted::saveState (*instance));
        // A save right after loading must give back the first project's plug-in block byte for
        // byte; an unreadable save compares an empty block and fails without dereferencing.
        EXPECT_EQ (saved.has_value() ? saved->pluginBlock : juce::MemoryBlock(), firstParts->pluginBlock);

        hosted::loadState (*instance, secondProject);
        EXPECT_EQ (valuesOf (*instance), otherValues);
    }

    stop = true;
    // Joined before leaving scope, since a std::thread still joinable when destroyed ends the
    // program; this is why the loop above stops on HasFailure rather than through an ASSERT.
    audioThread.join();
    instance->releaseResources();
    // More than one block shows that the audio thread kept running beside the loads.
    EXPECT_GT (numBlocksProcessed.load(), 1);
}
} // namespace
