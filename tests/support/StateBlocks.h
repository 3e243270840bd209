#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <string_view>

// State blocks in the framework's XML format ("VC2!", a little-endian length of the text, the text, a zero
// byte), built by hand so that tests can break any part of them.
namespace stateblocks
{
// The magic's four characters, the length field, then the given bytes as they are.
inline juce::MemoryBlock block (std::string_view magic, juce::uint32 lengthField, const std::string& rest)
{
    juce::MemoryBlock result;
    result.append (magic.data(), magic.size());
    const auto littleEndianLength = juce::ByteOrder::swapIfBigEndian (lengthField);
    result.append (&littleEndianLength, sizeof (littleEndianLength));
    result.append (rest.data(), rest.size());
    return result;
}

// A well-formed block around the text.
inline juce::MemoryBlock stateBlock (const std::string& text)
{
    return block ("VC2!", (juce::uint32)text.size(), text + '\0');
}

inline std::string param (const std::string& id, const std::string& value)
{
    return "<PARAM id=\"" + id + "\" value=\"" + value + "\"/>";
}

inline std::string paramsText (const std::string& children, const std::string& rootTag = "PARAMS")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + rootTag + ">" + children + "</" + rootTag + ">";
}

// The text of a well-formed block.
inline juce::String textOf (const juce::MemoryBlock& block)
{
    if (block.getSize() < 9)
        return {};
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int)block.getSize() - 9);
}

inline juce::String hexOf (const juce::MemoryBlock& block)
{
    return juce::String::toHexString (block.getData(), (int)block.getSize(), 0);
}

// One to three random changes to a block: bit flips, a cut, another length field, a byte set to any value,
// or a stretch of the block copied to another place.
inline juce::MemoryBlock mutated (const juce::MemoryBlock& original, juce::Random& random)
{
    std::string bytes (static_cast<const char*> (original.getData()), original.getSize());
    const auto anyPosition = [&] { return (size_t)random.nextInt ((int)bytes.size()); };

    for (int change = 1 + random.nextInt (3); --change >= 0 && !bytes.empty();)
    {
        switch (random.nextInt (5))
        {
            case 0:
                for (int flips = 1 + random.nextInt (4); --flips >= 0;)
                    bytes[anyPosition()] ^= (char)(1 << random.nextInt (8));
                break;

            case 1:
                bytes.resize ((size_t)random.nextInt ((int)bytes.size() + 1));
                break;

            case 2:
                if (bytes.size() >= 8)
                {
                    const auto textLength = (juce::uint32)bytes.size() - 9;
                    const juce::uint32 choices[] = {(juce::uint32)random.nextInt(),
                                                    textLength + (juce::uint32) (random.nextInt (7) - 3),
                                                    textLength | 0x80000000u};
                    const auto littleEndian = juce::ByteOrder::swapIfBigEndian (choices[random.nextInt (3)]);
                    bytes.replace (4, 4, reinterpret_cast<const char*> (&littleEndian), 4);
                }
                break;

            case 3:
                bytes[anyPosition()] = (char)random.nextInt (256);
                break;

            default:
            {
                const auto from = anyPosition();
                const auto length =
                    (size_t)random.nextInt ((int)std::min<size_t> (64, bytes.size() - from) + 1);
                bytes.insert (anyPosition(), bytes.substr (from, length));
                break;
            }
        }
    }

    return {bytes.data(), bytes.size()};
}

// Up to 64 random bytes, half of them behind the magic and a length field that fits.
inline juce::MemoryBlock noise (juce::Random& random)
{
    std::string bytes ((size_t)random.nextInt (65), '\0');
    for (auto& byte : bytes)
        byte = (char)random.nextInt (256);

    if (random.nextBool())
        return block ("VC2!", (juce::uint32)bytes.size(), bytes);
    return {bytes.data(), bytes.size()};
}
} // namespace stateblocks
