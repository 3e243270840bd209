#pragma once

#include "support/MessageLoop.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <optional>

// MORVELIAN.vst3, loaded through JUCE's VST3 hosting as a DAW loads it from disk.
namespace hosted
{
// The bundle under test: MORVELIAN_HOSTED_BUNDLE names an installed copy; without it, the build tree's.
juce::String bundlePath();

// The bundle's description as a host's scan finds it.
juce::PluginDescription describeBundle();

// A new instance of the plug-in, created on the message thread; fails the calling test when loading fails.
std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate = 44100.0, int blockSize = 512);

using testsupport::runMessageLoopUntil;

// The hosted parameter with the given name, or nullptr.
juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& instance, const juce::String& name);

// The state a host keeps in its project, as JUCE's VST3 hosting saves it.
juce::MemoryBlock saveState (juce::AudioPluginInstance& instance);
void loadState (juce::AudioPluginInstance& instance, const juce::MemoryBlock& hostState);

// The component's state inside a host's state: the plug-in's own block, then the VST3 client's trailer.
struct ComponentState
{
    juce::MemoryBlock pluginBlock;
    juce::MemoryBlock clientTrailer;
};

// Nothing when the host's state holds no readable component state; the caller asserts, so that a loop stops
// at the first failure.
std::optional<ComponentState> componentStateOf (const juce::MemoryBlock& hostState);

// The host's state with the component's state made of the given parts; nothing when it holds no component
// state.
std::optional<juce::MemoryBlock> withComponentState (const juce::MemoryBlock& hostState,
                                                     const ComponentState& parts);
} // namespace hosted
