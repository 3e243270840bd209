#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Checks on a loaded state block that the framework's own reading leaves out. Its XML parser steps past the
// end of text that is not valid UTF-8, recurses once per nesting level, expands the entities of a document
// type without end and accepts an attribute given twice; and a "value" of "nan" reaches a parameter
// unlimited. Blocks that fail a check are ignored like any other malformed block.
namespace StateScreening
{
// More '<' than this and the text is refused: each nesting level needs one, so the count bounds the
// parser's recursion without parsing. A block of ours holds seven.
inline constexpr int maximumMarkupCount = 1000;

// True when the XML text the framework would read out of the block is safe to give to its parser: valid
// UTF-8, no document type, at most maximumMarkupCount '<'. Also true when the block has no text at all,
// which the framework refuses by itself.
bool isSafeToParse (const void* data, int sizeInBytes);

// True when the tree built from a block can be taken as it is: no node names a property twice (the framework
// reads the first and saves the last), and no child naming a parameter gives it a "value" that reads as NaN.
bool isSoundState (const juce::ValueTree& state, const juce::AudioProcessorValueTreeState& parameters);
} // namespace StateScreening
