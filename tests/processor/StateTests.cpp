/*
 * Tests saving and loading the processor's state as a block of four magic bytes, a little-endian
 * length, single-line XML text and a closing zero byte. Helpers read and set the four values in
 * percent, save a block and load one. A table pairs each load case with the values it must give,
 * or with none when the block must be ignored whole, and every block that loads must save one that
 * loads the same in a new processor. Further tests check the saved layout, round trips, kept
 * unknown children, fuzzed blocks, and saves and loads beside a running audio thread.
 */
#include "processor/StateScreening.h"
#include "support/ProcessorInspector.h"
#include "support/StateBlocks.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <map>
#include <optional>
#include <thread>

namespace
{
using namespace stateblocks;

// Punch, Dust, Squeeze and Tilt in percent, as the audio thread reads them.
using Values = std::array<float, 4>;

// Indexed in step with Values, so setValues and isALegalValue find the parameter for each slot.
constexpr const char* parameterIDs[] = {"PUNCH", "DUST", "SQUEEZE", "TILT"};

// What a new processor holds; its save writes these as "35.0", "20.0", "30.0" and "0.0", and a
// load resets any parameter its block leaves out to these.
constexpr Values defaults{35.0f, 20.0f, 30.0f, 0.0f};
constexpr Values stored{50.0f, 60.0f, 70.0f, -20.0f}; // what storedText says
constexpr Values prior{12.5f, 45.5f, 78.5f, -65.5f};  // set before each load, so "unchanged" shows

const std::string storedChildren =
    param ("PUNCH", "50.0") + param ("DUST", "60.0") + param ("SQUEEZE", "70.0") + param ("TILT", "-20.0");
// Its length and the offset of its closing tag drive the length-field cases in loadCases.
const std::string storedText = paramsText (storedChildren);

// Reads the four values through the inspector, the way the audio thread reads them, rather than
// through the parameter objects.
Values valuesOf (MorvelianAudioProcessor& processor)
{
    const ProcessorInspector inspector{processor};
    return {inspector.punchParam()->load(), inspector.dustParam()->load(), inspector.squeezeParam()->load(),
            inspector.tiltParam()->load()};
}

// Each value is in percent, and convertTo0to1 maps it into the 0 to 1 range that
// setValueNotifyingHost takes.
void setValues (MorvelianAudioProcessor& processor, const Values& values)
{
    for (size_t i = 0; i < values.size(); ++i)
    {
        auto* parameter = processor.parameterTree.getParameter (parameterIDs[i]);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (values[i]));
    }
}

// Saves into a fresh block, so each call holds only what getStateInformation wrote.
juce::MemoryBlock saveOf (MorvelianAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void load (MorvelianAudioProcessor& processor, const juce::MemoryBlock& block)
{
    // The size narrows to int, as setStateInformation takes it.
    processor.setStateInformation (block.getData(), (int)block.getSize());
}

std::unique_ptr<juce::XmlElement> parsedTextOf (const juce::MemoryBlock& block)
{
    // juce::parseXML gives null for text it can't parse.
    return juce::parseXML (textOf (block));
}

void expectValues (const Values& actual, const Values& expected)
{
    // Compares within a few units in the last place, per slot, with the slot's index in any
    // failure message.
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_FLOAT_EQ (actual[i], expected[i]) << "parameter " << i;
}

// One row of the load table: a label for SCOPED_TRACE, the bytes, the expected values and an
// optional size.
struct LoadCase
{
    const char* name;
    juce::MemoryBlock block;
    std::optional<Values> outcome; // nothing: the block is ignored and every value stays
    // When set, passed to setStateInformation instead of the block's real size, as in the
    // negative-size case with -1.
    std::optional<int> sizeInBytes = {};
};

std::vector<LoadCase> loadCases()
{
    // A correct length field holds this: the text alone, without the header or the zero byte.
    const auto storedLength = (juce::uint32)storedText.size();
    // Offset of "</PARAMS>" in the text, so closingTag + 2 ends just after its "</" and closingTag
    // ends just before it.
    const auto closingTag = (juce::uint32)storedText.rfind ("</PARAMS>");
    // Thirty thousand unclosed <a> tags, for the case whose block must be ignored when the nesting
    // outgrows the parser's stack.
    const std::string deepNest = []
    {
        std::string nest;
        for (int level = 0; level < 30000; ++level)
            nest += "<a>";
        return nest;
    }();
    // Four hundred nested UNKNOWN elements closed in order make 800 '<' and 400 nodes; with
    // storedText's 7 and 5 that is 807 and 405, and since the case expects a load, both limits are
    // at least these.
    const std::string nestWithinTheLimit = []
    {
        std::string nest;
        for (int level = 0; level < 400; ++level)
            nest += "<UNKNOWN>";
        for (int level = 0; level < 400; ++level)
            nest += "</UNKNOWN>";
        return nest;
    }();

    // Our text holds seven '<' and five nodes; comments add '<' alone, unknown children both.
    const auto comments = [] (int count)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += "<!---->";
        return text;
    };
    const auto unknownChildren = [] (int count)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += "<X/>";
        return text;
    };
    // storedText has seven '<', so markupLimit - 7 comments reach the limit exactly and
    // markupLimit - 6 pass it by one.
    const auto markupLimit = StateScreening::maximumMarkupCount;
    // storedText makes five nodes, so nodeLimit - 5 unknown children reach the limit; withoutPunch
    // makes four, so nodeLimit - 4 children reach it too, but restoring Punch would add one more,
    // and that case must be ignored.
    const auto nodeLimit = StateScreening::maximumNodeCount;
    // Three PARAM children and no Punch: four nodes with the root.
    const auto withoutPunch = param ("DUST", "60.0") + param ("SQUEEZE", "70.0") + param ("TILT", "-20.0");

    // An expected Values is the whole result, with defaults filling any parameter the block omits.
    // The length rows expect a zero or top-bit length to be refused, a length past the block to
    // load, and a length one byte short or ending after "</" to still parse, but not one ending
    // before the closing tag.
    return {
        {"an empty block", {}, std::nullopt},
        {"a negative size", stateBlock (storedText), std::nullopt, -1},
        {"exactly eight bytes", block ("VC2!", storedLength, ""), std::nullopt},
        {"another magic", block ("VC2?", storedLength, storedText + '\0'), std::nullopt},
        {"a length field of 0", block ("VC2!", 0, storedText + '\0'), std::nullopt},
        {"a length field with its top bit set", block ("VC2!", 0x80000000u | storedLength, storedText + '\0'),
         std::nullopt},
        {"a length field beyond the block", block ("VC2!", storedLength + 1000, storedText + '\0'), stored},
        {"a length field beyond the block, no zero byte", block ("VC2!", storedLength + 1000, storedText),
         stored},
        {"a length field one byte short of the text", block ("VC2!", storedLength - 1, storedText + '\0'),
         stored},
        {"a length field ending after the closing tag's \"</\"",
         block ("VC2!", closingTag + 2, storedText + '\0'), stored},
        {"a length field ending before the closing tag", block ("VC2!", closingTag, storedText + '\0'),
         std::nullopt},
        {"a block cut before the closing tag",
         block ("VC2!", storedLength, storedText.substr (0, closingTag)), std::nullopt},
        {"bytes after the counted text",
         block ("VC2!", storedLength, storedText + "<PARAM id=\"DUST\" value=\"1\"/></PARAMS>"), stored},
        {"a zero byte inside the counted text", block ("VC2!", storedLength + 6, storedText + '\0' + "<junk"),
         stored},
        {"a zero byte first in the text", block ("VC2!", storedLength, '\0' + storedText), std::nullopt},
        {"text that is not XML", stateBlock ("PUNCH=50 DUST=60"), std::nullopt},
        {"an unclosed attribute", stateBlock (paramsText ("<PARAM id=\"PUNCH\" value=\"50/>")), std::nullopt},
        {"another root tag", stateBlock (paramsText (storedChildren, "STATE")), std::nullopt},
        {"a root tag that only starts like ours", stateBlock (paramsText (storedChildren, "PARAMSX")),
         std::nullopt},
        {"the root tag in lower case", stateBlock (paramsText (storedChildren, "params")), stored},
        {"the root tag in mixed case", stateBlock (paramsText (storedChildren, "Params")), stored},
        {"no declaration", stateBlock ("<PARAMS>" + storedChildren + "</PARAMS>"), stored},
        {"only Dust", stateBlock (paramsText (param ("DUST", "60.0"))), Values{35.0f, 60.0f, 30.0f, 0.0f}},
        {"no children", stateBlock (paramsText ("")), defaults},
        {"Punch without a value",
         stateBlock (paramsText ("<PARAM id=\"PUNCH\"/>" + param ("DUST", "60.0") +
                                 param ("SQUEEZE", "70.0") + param ("TILT", "-20.0"))),
         Values{35.0f, 60.0f, 70.0f, -20.0f}},
        {"values beyond the range",
         stateBlock (paramsText (param ("PUNCH", "150") + param ("DUST", "-inf") + param ("SQUEEZE", "1e9") +
                                 param ("TILT", "-150"))),
         Values{100.0f, 0.0f, 100.0f, -100.0f}},
        {"values off the 0.1 grid",
         stateBlock (paramsText (param ("PUNCH", "35.04") + param ("DUST", "12.36") +
                                 param ("SQUEEZE", "0.06") + param ("TILT", "-33.33"))),
         Values{35.0f, 12.4f, 0.1f, -33.3f}},
        {"a value that is not a number",
         stateBlock (paramsText (param ("PUNCH", "nan") + param ("DUST", "60.0"))), std::nullopt},
        {"an attribute given twice",
         stateBlock (
             paramsText ("<PARAM id=\"PUNCH\" value=\"50.0\" value=\"10.0\"/>" + param ("DUST", "60.0"))),
         std::nullopt},
        {"a child of another type naming a parameter",
         stateBlock (paramsText ("<OTHER id=\"PUNCH\" value=\"50.0\"/>" + param ("DUST", "60.0") +
                                 param ("SQUEEZE", "70.0") + param ("TILT", "-20.0"))),
         stored},
        {"a later child for the same parameter wins",
         stateBlock (paramsText (param ("PUNCH", "10.0") + storedChildren)), stored},
        {"an unknown child", stateBlock (paramsText (storedChildren + param ("FUTURE", "7.5"))), stored},
        {"UTF-8 in an unknown attribute",
         stateBlock (paramsText (storedChildren + param ("NOTE", "Gr\xc3\xbc\xc3\x9f"))), stored},
        {"a nest of unknown children within the limit",
         stateBlock (paramsText (storedChildren + nestWithinTheLimit)), stored},
        {"as many '<' as the limit allows",
         stateBlock (paramsText (storedChildren + comments (markupLimit - 7))), stored},
        {"one '<' more", stateBlock (paramsText (storedChildren + comments (markupLimit - 6))), std::nullopt},
        {"as many nodes as the limit allows",
         stateBlock (paramsText (storedChildren + unknownChildren (nodeLimit - 5))), stored},
        {"one node more", stateBlock (paramsText (storedChildren + unknownChildren (nodeLimit - 4))),
         std::nullopt},
        {"one node more once the missing Punch is added",
         stateBlock (paramsText (withoutPunch + unknownChildren (nodeLimit - 4))), std::nullopt},
        {"invalid UTF-8 at the end of the text", stateBlock ("<PARAMS>" + storedChildren + "<a b=\"\xf5"),
         std::nullopt},
        {"invalid UTF-8 inside a value", stateBlock (paramsText (storedChildren + param ("NOTE", "\xc3"))),
         std::nullopt},
        {"a document type with a self-referring entity",
         stateBlock ("<!DOCTYPE PARAMS [<!ENTITY b \"&Xb;\">]><PARAMS>&b;" + storedChildren + "</PARAMS>"),
         std::nullopt},
        {"a nest deeper than the parser's stack", stateBlock (paramsText (storedChildren + deepNest)),
         std::nullopt},
    };
}

// Each case starts from a new processor set to prior, so an ignored block shows as no change and a
// load shows even where a value equals a default.
TEST (State, LoadsWhatTheBlockSaysOrIgnoresItWhole)
{
    for (const auto& c : loadCases())
    {
        SCOPED_TRACE (c.name);
        MorvelianAudioProcessor processor;
        setValues (processor, prior);
        // The check compares against these read-back values rather than prior itself, so it holds
        // whatever form setValues leaves them in.
        const auto before = valuesOf (processor);

        // Uses the row's size when given, else the block's own size.
        processor.setStateInformation (c.block.getData(), c.sizeInBytes.value_or ((int)c.block.getSize()));

        if (!c.outcome.has_value())
        {
            // An ignored block must leave every value, not just some.
            EXPECT_EQ (valuesOf (processor), before);
            continue;
        }

        expectValues (valuesOf (processor), *c.outcome);

        // What loads saves as a block that loads the same.
        MorvelianAudioProcessor next;
        // Comparing the two saves byte for byte also shows that saving is deterministic and that
        // the new processor's load kept everything the first one did.
        load (next, saveOf (processor));
        EXPECT_EQ (valuesOf (next), valuesOf (processor));
        EXPECT_EQ (saveOf (next), saveOf (processor));
    }
}

TEST (State, SaveWritesOneSingleLineXmlBlock)
{
    MorvelianAudioProcessor processor;

    juce::MemoryBlock saved;
    // A large filled destination: the size and final-zero checks below only pass if
    // getStateInformation resizes the block to its own content.
    saved.setSize (4096);
    saved.fillWith (0xff); // whatever the destination held goes
    processor.getStateInformation (saved);

    // Nine bytes of framing: four magic, four length, one final zero, so any text makes the block
    // longer.
    ASSERT_GT (saved.getSize(), 9u);
    const auto* bytes = static_cast<const char*> (saved.getData());
    EXPECT_EQ (std::string (bytes, 4), "VC2!");
    // The length plus nine gives the block size; a 200-byte text would make a 209-byte block.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4) + 9, saved.getSize());
    EXPECT_EQ (bytes[saved.getSize() - 1], 0);

    const auto text = textOf (saved);
    EXPECT_EQ (text.length(), (int)saved.getSize() - 9); // no zero byte inside
    // The declaration and the root are joined by a space, not a newline, which the next check also
    // requires.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMS>")) << text;
    EXPECT_FALSE (text.containsAnyOf ("\r\n\t")) << text;

    const auto xml = parsedTextOf (saved);
    ASSERT_NE (xml, nullptr);
    std::map<juce::String, juce::String> valueById;
    // Every child must be a PARAM; collecting by id makes the check independent of child order.
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        valueById[child->getStringAttribute ("id")] = child->getStringAttribute ("value");
    }
    const std::map<juce::String, juce::String> expected{
        {"PUNCH", "35.0"}, {"DUST", "20.0"}, {"SQUEEZE", "30.0"}, {"TILT", "0.0"}};
    EXPECT_EQ (valueById, expected);

    // A second save from the same state matches the first byte for byte.
    EXPECT_EQ (saveOf (processor), saved);
}

TEST (State, SavedValuesComeBackExactlyInAnotherProcessor)
{
    // Range edges and values on the 0.1 grid, each of which must survive the text form exactly.
    const Values cases[] = {defaults,
                            stored,
                            {0.0f, 100.0f, 0.1f, -100.0f},
                            {99.9f, 0.1f, 33.3f, 0.1f},
                            {61.7f, 7.3f, 88.8f, -42.1f}};

    for (const auto& values : cases)
    {
        MorvelianAudioProcessor saver;
        setValues (saver, values);

        MorvelianAudioProcessor loader;
        // The loader starts at prior, so a value that failed to load would differ from the
        // saver's.
        setValues (loader, prior);
        load (loader, saveOf (saver));

        EXPECT_EQ (valuesOf (loader), valuesOf (saver));
        EXPECT_EQ (saveOf (loader), saveOf (saver));
    }
}

TEST (State, LowerCaseRootBecomesTheTypeAndStillMatchesOurs)
{
    MorvelianAudioProcessor processor;
    // A lower-case root is accepted, and the tag is kept for the next save.
    load (processor, stateBlock (paramsText (storedChildren, "params")));

    EXPECT_EQ (parsedTextOf (saveOf (processor))->getTagName(), "params");

    // A block with the usual root replaces the tag, and the parameters it omits go back to
    // defaults (Punch 35, Squeeze 30, Tilt 0) rather than keeping the 50, 70 and -20 loaded
    // before.
    load (processor, stateBlock (paramsText (param ("DUST", "5.0"))));
    expectValues (valuesOf (processor), {35.0f, 5.0f, 30.0f, 0.0f});
    EXPECT_EQ (parsedTextOf (saveOf (processor))->getTagName(), "PARAMS");
}

TEST (State, NextSaveKeepsUnknownChildrenAndRestoresMissingParameters)
{
    MorvelianAudioProcessor processor;
    // Starting at prior shows the missing Punch, Squeeze and Tilt are written back as children,
    // not left out.
    setValues (processor, prior);
    load (processor,
          stateBlock (paramsText (param ("DUST", "60.0") + "<PARAM id=\"FUTURE\" value=\"7.5\" x=\"y\"/>")));

    const auto xml = parsedTextOf (saveOf (processor));
    ASSERT_NE (xml, nullptr);
    juce::StringArray ids;
    for (auto* child : xml->getChildIterator())
        ids.add (child->getStringAttribute ("id"));
    // Sorted case-sensitively, so the order of children in the save doesn't matter.
    ids.sort (false);
    EXPECT_EQ (ids.joinIntoString (","), "DUST,FUTURE,PUNCH,SQUEEZE,TILT");

    // The unknown child keeps both its attributes, including one the loader has no use for.
    const auto* future = xml->getChildByAttribute ("id", "FUTURE");
    ASSERT_NE (future, nullptr);
    EXPECT_EQ (future->getStringAttribute ("value"), "7.5");
    EXPECT_EQ (future->getStringAttribute ("x"), "y");

    // And the block it writes reads back the same in a new processor.
    MorvelianAudioProcessor next;
    load (next, saveOf (processor));
    EXPECT_EQ (valuesOf (next), valuesOf (processor));
    EXPECT_NE (parsedTextOf (saveOf (next))->getChildByAttribute ("id", "FUTURE"), nullptr);
}

bool isALegalValue (MorvelianAudioProcessor& processor, size_t index, float value)
{
    // True only when the value is finite, inside the range and already on its snapping grid; on a
    // 0.1 grid, 12.4 passes and 12.36 fails.
    const auto& range = processor.parameterTree.getParameter (parameterIDs[index])->getNormalisableRange();
    return std::isfinite (value) && value >= range.start && value <= range.end &&
           range.snapToLegalValue (value) == value;
}

// Two processors at different values take each block: a block that is ignored leaves both as they were, a
// block that loads gives both the same values, whatever they held before, and saving them gives a block that
// loads those values again.
TEST (State, FuzzedBlocksChangeNothingOrLoadWhole)
{
    constexpr int numBlocks = 4000;
    constexpr int blockSize = 64;
    juce::Random random (0x4d4f5256); // fixed: every run tries the same blocks

    // Differs from prior in every slot, so a loaded block, which must give both processors equal
    // values, can't pass for an ignored one.
    const Values otherPrior{88.8f, 1.1f, 2.2f, 77.7f};
    // Differs from both priors, so values in check after a load can only come from the saved
    // block.
    const Values checkPrior{3.3f, 96.7f, 41.9f, -88.8f};
    // Seeds for mutation: the stored text, a lower-case root, and a partial block with an unknown
    // child; firstPriorBlock joins them so the processor's own saved form is mutated too.
    std::vector<juce::MemoryBlock> validBlocks{
        stateBlock (storedText),
        stateBlock (paramsText (storedChildren, "params")),
        stateBlock (paramsText (param ("DUST", "60.0") + param ("FUTURE", "7.5"))),
    };

    MorvelianAudioProcessor first, second, check;
    setValues (first, prior);
    setValues (second, otherPrior);
    const auto firstPrior = valuesOf (first);
    const auto secondPrior = valuesOf (second);
    const auto firstPriorBlock = saveOf (first);
    const auto secondPriorBlock = saveOf (second);
    validBlocks.push_back (firstPriorBlock);

    // Each load is followed by a processed block, so the audio path reads whatever the load left.
    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;
    for (auto* processor : {&first, &second})
        processor->prepareToPlay (48000.0, blockSize);

    int numIgnored = 0, numLoaded = 0;

    for (int i = 0; i < numBlocks; ++i)
    {
        // About one block in eight is noise from the same random source; the others mutate a
        // randomly chosen seed.
        const auto block =
            random.nextInt (8) == 0
                ? noise (random)
                : mutated (validBlocks[(size_t)random.nextInt ((int)validBlocks.size())], random);
        // The block's hex goes into any failure message, so a failing block can be replayed.
        SCOPED_TRACE (hexOf (block));

        // Reloading each processor's own saved prior resets it, so every fuzzed block meets the
        // same starting values.
        load (first, firstPriorBlock);
        load (second, secondPriorBlock);
        load (first, block);
        load (second, block);

        for (auto* processor : {&first, &second})
        {
            // Cleared each time, so each processor's block starts from silence.
            audio.clear();
            processor->processBlock (audio, midi);
        }

        const auto firstValues = valuesOf (first);
        const auto secondValues = valuesOf (second);

        // Both unchanged means ignored; if only one changed, the equality check below fails.
        if (firstValues == firstPrior && secondValues == secondPrior)
        {
            ++numIgnored;
            continue;
        }

        ++numLoaded;
        // A block that loads must set the same values whatever each processor held.
        ASSERT_EQ (firstValues, secondValues);

        // Each loaded value must be finite, in range and on the grid, however odd the text.
        for (size_t p = 0; p < firstValues.size(); ++p)
            ASSERT_TRUE (isALegalValue (first, p, firstValues[p])) << firstValues[p];

        // Saving the loaded state and loading it into a third processor must give the same values.
        setValues (check, checkPrior);
        load (check, saveOf (first));
        ASSERT_EQ (valuesOf (check), firstValues);
    }

    // Both outcomes must be common, or the loop tests less than it seems to.
    EXPECT_GT (numIgnored, numBlocks / 20);
    // With 4000 blocks, each outcome must exceed 200.
    EXPECT_GT (numLoaded, numBlocks / 20);
}

// As a host does it: the message thread saves and loads while the audio thread runs blocks and reads the
// values. Each value the audio thread sees is one that a loaded block set; each save says what was loaded.
TEST (State, SaveAndLoadRunBesideTheAudioThread)
{
    constexpr int blockSize = 128;
    constexpr int numRounds = 300;

    MorvelianAudioProcessor processor;
    const auto firstBlock = stateBlock (storedText);
    const auto secondBlock = stateBlock (paramsText (param ("PUNCH", "1.0") + param ("DUST", "2.0") +
                                                     param ("SQUEEZE", "3.0") + param ("TILT", "4.0")));
    const Values second{1.0f, 2.0f, 3.0f, 4.0f};

    // Records the save for each block before the audio thread starts, to compare against during
    // the rounds; second stays loaded, so the first reads see an allowed value.
    load (processor, firstBlock);
    const auto firstSaved = saveOf (processor);
    load (processor, secondBlock);
    const auto secondSaved = saveOf (processor);

    processor.prepareToPlay (48000.0, blockSize);

    std::atomic<bool> stop{false};
    std::atomic<int> numBlocksProcessed{0};
    // Counts each value, read once per block, that comes from neither stored nor second.
    std::atomic<int> numStrangeValues{0};

    std::thread audioThread (
        [&]
        {
            juce::AudioBuffer<float> audio (2, blockSize);
            juce::MidiBuffer midi;

            while (!stop.load())
            {
                // A fixed sine refills the buffer each block, since processBlock writes into it in
                // place.
                for (int channel = 0; channel < audio.getNumChannels(); ++channel)
                    for (int sample = 0; sample < blockSize; ++sample)
                        audio.setSample (channel, sample, 0.5f * std::sin (0.05f * (float)sample));

                processor.processBlock (audio, midi);

                const auto values = valuesOf (processor);
                for (size_t p = 0; p < values.size(); ++p)
                    if (values[p] != stored[p] && values[p] != second[p])
                        ++numStrangeValues;

                ++numBlocksProcessed;
            }
        });

    // Waits for one processed block so the rounds overlap real processing.
    while (numBlocksProcessed.load() == 0)
        std::this_thread::yield();

    // Up to the first failure; the audio thread is stopped and joined either way.
    for (int round = 0; round < numRounds && !HasFailure(); ++round)
    {
        load (processor, firstBlock);
        // Each save must match the one recorded alone for the block just loaded, even while the
        // audio thread runs.
        EXPECT_EQ (saveOf (processor), firstSaved);
        load (processor, secondBlock);
        EXPECT_EQ (saveOf (processor), secondSaved);
    }

    const auto blocksDuringLoads = numBlocksProcessed.load();
    // Two more blocks after the last load make sure the audio thread reads the final values before
    // it stops.
    while (numBlocksProcessed.load() < blocksDuringLoads + 2)
        std::this_thread::yield();

    stop = true;
    audioThread.join();

    EXPECT_EQ (numStrangeValues.load(), 0);
    // At least three blocks, so the audio thread ran beside the loads.
    EXPECT_GT (numBlocksProcessed.load(), 2);
}

} // namespace
