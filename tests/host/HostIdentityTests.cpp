/*
 * Loads the built plug-in through the hosted helpers and checks what a host sees: the scan's
 * description, the instance's effect properties, its parameter list with IDs, names, defaults and
 * texts, and the bus layouts it accepts. Each test loads its own instance.
 */
#include "host/HostedPlugin.h"

#include <gtest/gtest.h>

namespace
{
using Set = juce::AudioChannelSet;

TEST (HostedIdentity, ScanFindsTheEffectWithItsIdentity)
{
    const auto description = hosted::describeBundle();

    EXPECT_EQ (description.name, "MORVELIAN");
    EXPECT_EQ (description.manufacturerName, "Velto");
    EXPECT_EQ (description.version, "1.0.0");
    EXPECT_EQ (description.pluginFormatName, "VST3");
    // The category only has to start with "Fx", so it may have more after that.
    EXPECT_TRUE (description.category.startsWith ("Fx")) << description.category;
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);
}

TEST (HostedIdentity, InstanceAnswersAsAnEffectWithoutMidi)
{
    auto instance = hosted::load();
    ASSERT_NE (instance, nullptr);

    EXPECT_EQ (instance->getName(), "MORVELIAN");
    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_EQ (instance->getTailLengthSeconds(), 0.0);
    EXPECT_EQ (instance->getLatencySamples(), 0);
    EXPECT_TRUE (instance->hasEditor());
}

struct ExpectedHostParameter
{
    const char* stringID;
    const char* name;
    const char* text;
    const char* label;
    float value;
};

TEST (HostedIdentity, ParametersAreTheFourControlsThenTheBypass)
{
    // The values are normalised: Tilt's default of 0 within -100 to 100 is 0.5, and Punch's
    // default of 35 within 0 to 100 is 0.35.
    const ExpectedHostParameter expected[] = {
        {"PUNCH", "Punch", "35", "%", 0.35f},
        {"DUST", "Dust", "20", "%", 0.2f},
        {"SQUEEZE", "Squeeze", "30", "%", 0.3f},
        {"TILT", "Tilt", "0", "%", 0.5f},
    };

    auto instance = hosted::load();
    ASSERT_NE (instance, nullptr);
    const auto& parameters = instance->getParameters();
    // There are four controls and then a fifth parameter, checked below to be the bypass.
    ASSERT_EQ (parameters.size(), 5);

    for (int i = 0; i < 4; ++i)
    {
        const auto& e = expected[i];
        SCOPED_TRACE (e.stringID);
        auto* parameter = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameters[i]);
        ASSERT_NE (parameter, nullptr);

        // JUCE's VST3 client turns string IDs into its string hash with the top bit cleared.
        const auto vst3ID = (juce::uint32)juce::String (e.stringID).hashCode() & 0x7fffffffu;
        // The ID is compared as the decimal text of the masked hash.
        EXPECT_EQ (parameter->getParameterID(), juce::String (vst3ID));
        EXPECT_EQ (parameter->getName (100), e.name);
        EXPECT_EQ (parameter->getLabel(), e.label);
        EXPECT_FLOAT_EQ (parameter->getValue(), e.value);
        EXPECT_FLOAT_EQ (parameter->getDefaultValue(), e.value);
        EXPECT_EQ (parameter->getCurrentValueAsText(), e.text);
        EXPECT_TRUE (parameter->isAutomatable());
    }

    EXPECT_EQ (parameters[4]->getName (100), "Bypass");
    EXPECT_EQ (instance->getBypassParameter(), parameters[4]);
}

TEST (HostedIdentity, ParameterTextsFollowTheHostsValues)
{
    auto instance = hosted::load();
    ASSERT_NE (instance, nullptr);
    auto* tilt = hosted::parameterNamed (*instance, "Tilt");
    ASSERT_NE (tilt, nullptr);

    // Tilt maps 0 to 1 onto -100 to 100: 0.25 gives -50, 0.83 gives 66, and 0.4975 gives -0.5,
    // which is shown as "0".
    const std::pair<float, const char*> cases[] = {
        {0.0f, "-100"}, {0.25f, "-50"}, {0.4975f, "0"}, {0.83f, "66"}, {1.0f, "100"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ (tilt->getText (value, 16), text) << value;
}

TEST (HostedIdentity, AcceptsMatchingMonoAndStereoLayoutsOnly)
{
    auto instance = hosted::load();
    ASSERT_NE (instance, nullptr);

    // Builds a layout with one input bus and one output bus, matching the bus counts checked
    // below.
    auto layoutOf = [] (Set in, Set out)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);
        return layout;
    };

    EXPECT_EQ (instance->getBusCount (true), 1);
    EXPECT_EQ (instance->getBusCount (false), 1);
    EXPECT_TRUE (instance->setBusesLayout (layoutOf (Set::mono(), Set::mono())));
    EXPECT_EQ (instance->getTotalNumInputChannels(), 1);
    EXPECT_TRUE (instance->setBusesLayout (layoutOf (Set::stereo(), Set::stereo())));
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 2);
    // Mismatched mono and stereo pairs are refused both ways round, and so is a matching 5.1 pair.
    EXPECT_FALSE (instance->setBusesLayout (layoutOf (Set::mono(), Set::stereo())));
    EXPECT_FALSE (instance->setBusesLayout (layoutOf (Set::stereo(), Set::mono())));
    EXPECT_FALSE (instance->setBusesLayout (layoutOf (Set::create5point1(), Set::create5point1())));
}
} // namespace
