/*
 * Loads the bundle under test through JUCE's VST3 hosting and moves state through it as a host
 * would. load scans the bundle with describeBundle and creates an instance, failing the calling
 * test when either step fails. componentStateOf and withComponentState are inverses over the
 * host's XML. The first decodes the IComponent element's Base64 bytes and cuts them at the end of
 * the plug-in's block; the second joins the parts, re-encodes them and writes them back.
 */
#include "host/HostedPlugin.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace hosted
{
juce::String bundlePath()
{
    const auto* fromEnvironment = std::getenv ("MORVELIAN_HOSTED_BUNDLE");
    // An unset or empty variable falls back to the bundle path fixed at build time.
    return fromEnvironment != nullptr && *fromEnvironment != 0 ? fromEnvironment : MORVELIAN_VST3_BUNDLE;
}

juce::PluginDescription describeBundle()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundlePath());

    if (found.size() != 1)
    {
        ADD_FAILURE() << "expected one plug-in in " << bundlePath() << ", found " << found.size();
        // An empty description makes the instance creation in load fail too, so its error is
        // reported as well.
        return {};
    }
    return *found[0];
}

std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate, int blockSize)
{
    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription (describeBundle(), sampleRate, blockSize, error);
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}

juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& instance, const juce::String& name)
{
    // Names are compared at up to 100 characters; the first match wins.
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (100) == name)
            return parameter;
    return nullptr;
}

juce::MemoryBlock saveState (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);
    return hostState;
}

void loadState (juce::AudioPluginInstance& instance, const juce::MemoryBlock& hostState)
{
    instance.setStateInformation (hostState.getData(), (int)hostState.getSize());
}

namespace
{
// JUCE's VST3 hosting keeps each part of the plug-in's state as Base64 text in one XML document.
const char* const componentTag = "IComponent";
// The plug-in's block is an 8-byte header whose last four bytes hold the text length,
// little-endian, then the text and one terminating byte. A text length of 300 makes a 309-byte
// block, and the trailer is everything after it.
constexpr size_t pluginBlockHeaderSize = 8;
constexpr size_t pluginBlockTerminatorSize = 1;
} // namespace

std::optional<ComponentState> componentStateOf (const juce::MemoryBlock& hostState)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int)hostState.getSize());
    const auto* component = xml != nullptr ? xml->getChildByName (componentTag) : nullptr;
    juce::MemoryBlock bytes;

    // Fails when there is no IComponent element, when the text is not valid Base64, or when the
    // bytes are too short to hold the header.
    if (component == nullptr || !bytes.fromBase64Encoding (component->getAllSubText()) ||
        bytes.getSize() < pluginBlockHeaderSize)
        return std::nullopt;

    const auto textLength = juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (bytes.getData(), 4));
    const auto pluginBlockSize = pluginBlockHeaderSize + textLength + pluginBlockTerminatorSize;

    if (pluginBlockSize > bytes.getSize()) // the plug-in's block would run past the component state
        return std::nullopt;

    // Both parts are copied out; the trailer is empty when the block fills the whole component
    // state.
    return ComponentState{
        {bytes.getData(), pluginBlockSize},
        {juce::addBytesToPointer (bytes.getData(), pluginBlockSize), bytes.getSize() - pluginBlockSize}};
}

std::optional<juce::MemoryBlock> withComponentState (const juce::MemoryBlock& hostState,
                                                     const ComponentState& parts)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int)hostState.getSize());
    auto* component = xml != nullptr ? xml->getChildByName (componentTag) : nullptr;

    if (component == nullptr)
        return std::nullopt;

    // The parts are joined without checking the header, so a broken block passes through exactly
    // as given.
    auto bytes = parts.pluginBlock;
    bytes.append (parts.clientTrailer.getData(), parts.clientTrailer.getSize());
    // Only the element's text is replaced; the rest of the host's XML is kept and then wrapped
    // back into JUCE's binary form.
    component->deleteAllTextElements();
    component->addTextElement (bytes.toBase64Encoding());

    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*xml, result);
    return result;
}
} // namespace hosted
