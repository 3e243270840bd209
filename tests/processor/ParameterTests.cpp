/*
 * Checks the four percent parameters the processor exposes: their order, ids, names, ranges,
 * defaults and flags. It also checks how values turn into text and back, and how host values snap
 * to the 0.1 grid. Each test constructs its own processor and reaches parameters by index through
 * getParameters or by id through parameterTree, and the first test requires both routes to give
 * the same objects.
 */
#include "processor/Parameters.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
// normalisedDefault is (default − start) / (end − start): Punch gives 35 / 100 = 0.35, and Tilt
// gives (0 + 100) / 200 = 0.5.
struct ExpectedParameter
{
    const char* id;
    const char* name;
    float start;
    float end;
    float defaultPercent;
    float normalisedDefault;
};

constexpr ExpectedParameter expectedParameters[] = {
    {"PUNCH", "Punch", 0.0f, 100.0f, 35.0f, 0.35f},
    {"DUST", "Dust", 0.0f, 100.0f, 20.0f, 0.2f},
    {"SQUEEZE", "Squeeze", 0.0f, 100.0f, 30.0f, 0.3f},
    {"TILT", "Tilt", -100.0f, 100.0f, 0.0f, 0.5f},
};

TEST (Parameters, ProcessorListsTheFourPercentParametersInOrder)
{
    MorvelianAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    // Exactly four, so the loop below walks expectedParameters and getParameters in step by index.
    ASSERT_EQ (parameters.size(), 4);

    for (int i = 0; i < 4; ++i)
    {
        const auto& expected = expectedParameters[i];
        SCOPED_TRACE (expected.id);

        auto* parameter = dynamic_cast<juce::AudioParameterFloat*> (parameters[i]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), expected.id);
        EXPECT_EQ (parameter->getVersionHint(), 1);
        EXPECT_EQ (parameter->getName (100), expected.name);
        EXPECT_EQ (parameter->getLabel(), "%");
        EXPECT_EQ (parameter->range.start, expected.start);
        EXPECT_EQ (parameter->range.end, expected.end);
        EXPECT_EQ (parameter->range.interval, 0.1f);
        EXPECT_EQ (parameter->range.skew, 1.0f);
        EXPECT_FALSE (parameter->range.symmetricSkew);
        EXPECT_EQ (parameter->get(), expected.defaultPercent);
        const auto& asParameter = static_cast<const juce::AudioProcessorParameter&> (*parameter);
        EXPECT_FLOAT_EQ (asParameter.getDefaultValue(), expected.normalisedDefault);
        EXPECT_FLOAT_EQ (asParameter.getValue(), expected.normalisedDefault);
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_FALSE (parameter->isMetaParameter());
        EXPECT_EQ (parameter->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_EQ (processor.parameterTree.getParameter (expected.id), parameter);
    }
}

TEST (Parameters, TextIsTheNearestWholeNumberWithHalvesToEven)
{
    // Halves go to the even neighbour (34.5 gives 34, 35.5 gives 36, -2.5 gives -2), and a zero
    // result carries no minus sign, as -0.5, -0.4 and -0.0 all give 0.
    const std::pair<float, const char*> cases[] = {
        {35.0f, "35"}, {34.5f, "34"},   {35.5f, "36"},     {0.5f, "0"},     {1.5f, "2"},
        {-0.4f, "0"},  {-0.5f, "0"},    {-0.6f, "-1"},     {-2.5f, "-2"},   {2.5f, "2"},
        {-0.0f, "0"},  {100.0f, "100"}, {-100.0f, "-100"}, {99.95f, "100"},
    };

    for (const auto& [value, text] : cases)
        EXPECT_EQ (percentToText (value, 100), text) << value;
}

TEST (Parameters, TextIgnoresTheMaximumLengthAndCarriesNoUnit)
{
    EXPECT_EQ (percentToText (100.0f, 2), "100");
    EXPECT_EQ (percentToText (-35.0f, 1), "-35");

    MorvelianAudioProcessor processor;
    for (auto* parameter : processor.getParameters())
    {
        // A maximum length of 1 must not shorten the text, which must equal the current text and
        // carry no percent sign.
        EXPECT_EQ (parameter->getText (parameter->getValue(), 1), parameter->getCurrentValueAsText());
        EXPECT_FALSE (parameter->getCurrentValueAsText().contains ("%"));
    }

    auto* tilt = processor.parameterTree.getParameter ("TILT");
    EXPECT_EQ (tilt->getText (tilt->convertTo0to1 (-35.0f), 1), "-35");
    // On Punch's 0 to 100 range, 0.345 is 34.5, which rounds half to even to 34.
    EXPECT_EQ (processor.parameterTree.getParameter ("PUNCH")->getText (0.345f, 4), "34");
}

TEST (Parameters, HostValuesSnapToTheTenthGrid)
{
    MorvelianAudioProcessor processor;
    auto* punch = dynamic_cast<juce::AudioParameterFloat*> (processor.parameterTree.getParameter ("PUNCH"));
    punch->setValueNotifyingHost (0.3456f);
    // 0.3456 maps to 34.56 and snaps to the 0.1 grid as 34.6 (34.600002 as a float), which then
    // shows as 35.
    EXPECT_EQ (punch->get(), 34.600002f);
    EXPECT_EQ (punch->getCurrentValueAsText(), "35");
}

TEST (Parameters, TextToValueIsTheNumberInTheText)
{
    MorvelianAudioProcessor processor;
    auto* squeeze = processor.parameterTree.getParameter ("SQUEEZE");
    EXPECT_FLOAT_EQ (squeeze->getValueForText ("50"), 0.5f);
    auto* tilt = processor.parameterTree.getParameter ("TILT");
    // On Tilt's -100 to 100 range, -50 lies a quarter of the way along: (-50 + 100) / 200 = 0.25.
    EXPECT_FLOAT_EQ (tilt->getValueForText ("-50"), 0.25f);
}
} // namespace
