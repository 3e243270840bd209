#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Checks on a loaded state block that the framework's own reading leaves out. Its XML parser steps past the
// end of text that is not valid UTF-8, recurses once per nesting level, expands the entities of a document
// type without end and accepts an attribute given twice; and a "value" of "nan" reaches a parameter
// unlimited. A block that fails a check is ignored like any other malformed block.
namespace StateScreening
{
// More '<' than this and the text is refused: each nesting level needs one, so the count bounds the
// parser's recursion without parsing. A block of ours holds seven.
inline constexpr int maximumMarkupCount = 1000;

// More nodes than this and the tree is refused, counting the child the framework adds for each parameter
// that the tree does not name: a save writes at most two '<' per node and one for the declaration, so
// whatever loads saves as a block that loads again.
inline constexpr int maximumNodeCount = (maximumMarkupCount - 1) / 2;

// True when the block holds text for the framework's parser and that text is safe for it: valid UTF-8, no
// document type, at most maximumMarkupCount '<'.
bool isSafeToParse (const void* data, int sizeInBytes);

// True when the tree built from a block can replace the state as it is: no child naming a parameter gives
// it a "value" that reads as NaN, no node names a property twice (the framework would read the first and
// save the last), and it holds at most maximumNodeCount nodes.
bool isSoundState (const juce::ValueTree& state, const juce::AudioProcessorValueTreeState& parameters);
} // namespace StateScreening
