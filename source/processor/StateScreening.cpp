#include "processor/StateScreening.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string_view>
#include <vector>

namespace
{
// The framework's state block: "VC2!", the text's length N as a little-endian int, N bytes of text.
constexpr juce::uint32 stateBlockMagic = 0x21324356;
constexpr int stateBlockHeaderSize = 8;

// The properties by which the framework's parameter tree ties a child to a parameter.
const juce::Identifier idProperty{"id"};
const juce::Identifier valueProperty{"value"};

struct Text
{
    const char* start = nullptr;
    int numBytes = 0;
};

// The bytes the framework parses: min (N, size - 8) after the header, up to the first zero byte; none when
// the framework finds no text.
Text textOf (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= stateBlockHeaderSize ||
        juce::ByteOrder::littleEndianInt (data) != stateBlockMagic)
        return {};

    const auto lengthField = (int)juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (lengthField <= 0)
        return {};

    const auto* start = static_cast<const char*> (data) + stateBlockHeaderSize;
    const auto available = juce::jmin (sizeInBytes - stateBlockHeaderSize, lengthField);
    const auto* zero = static_cast<const char*> (std::memchr (start, 0, (size_t)available));
    return {start, zero != nullptr ? (int)(zero - start) : available};
}

int countMarkup (Text text)
{
    return (int)std::count (text.start, text.start + text.numBytes, '<');
}

bool declaresADocumentType (Text text)
{
    const std::string_view view{text.start, (size_t)text.numBytes};
    return view.find ("<!DOCTYPE") != std::string_view::npos;
}

bool givesAParameterNaN (const juce::ValueTree& state, const juce::AudioProcessorValueTreeState& parameters)
{
    for (const auto& child : state)
        if (parameters.getParameter (child[idProperty].toString()) != nullptr &&
            std::isnan ((float)child[valueProperty]))
            return true;

    return false;
}

int countParametersNotNamed (const juce::ValueTree& state,
                             const juce::AudioProcessorValueTreeState& parameters)
{
    int count = 0;

    for (auto* parameter : parameters.processor.getParameters())
    {
        if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter))
        {
            auto named = false;

            for (const auto& child : state)
                named = named || child[idProperty].toString() == ranged->paramID;

            count += named ? 0 : 1;
        }
    }

    return count;
}

bool namesAPropertyTwice (const juce::ValueTree& node)
{
    std::set<juce::String> names;

    for (int i = 0; i < node.getNumProperties(); ++i)
        if (!names.insert (node.getPropertyName (i).toString()).second)
            return true;

    return false;
}
} // namespace

namespace StateScreening
{
bool isSafeToParse (const void* data, int sizeInBytes)
{
    const auto text = textOf (data, sizeInBytes);

    return text.numBytes > 0 && juce::CharPointer_UTF8::isValidString (text.start, text.numBytes) &&
           !declaresADocumentType (text) && countMarkup (text) <= maximumMarkupCount;
}

bool isSoundState (const juce::ValueTree& state, const juce::AudioProcessorValueTreeState& parameters)
{
    if (givesAParameterNaN (state, parameters))
        return false;

    auto nodeCount = countParametersNotNamed (state, parameters);

    // Walked without recursion: a deep tree must not cost stack here either.
    std::vector<juce::ValueTree> pending{state};

    while (!pending.empty())
    {
        const auto node = pending.back();
        pending.pop_back();

        if (++nodeCount > maximumNodeCount || namesAPropertyTwice (node))
            return false;

        for (const auto& child : node)
            pending.push_back (child);
    }

    return true;
}
} // namespace StateScreening
