/*
 * Checks the processor's class-level answers without running audio: which bus layouts it accepts,
 * its fixed names and flags, its single program, its default buses and parameter values, and that
 * each processor from the creation function has its own parameters. The layout cases are built
 * with layoutOf and tested on one processor. The rest read members directly or through
 * ProcessorInspector.
 */
#include "support/ProcessorInspector.h"

#include <gtest/gtest.h>

namespace
{
using Set = juce::AudioChannelSet;

// Builds a layout with one bus per listed channel set, in order; an empty list gives no buses on
// that side.
juce::AudioProcessor::BusesLayout layoutOf (std::vector<Set> inputs, std::vector<Set> outputs)
{
    juce::AudioProcessor::BusesLayout layout;
    for (const auto& set : inputs)
        layout.inputBuses.add (set);
    for (const auto& set : outputs)
        layout.outputBuses.add (set);
    return layout;
}

struct LayoutCase
{
    const char* name;
    juce::AudioProcessor::BusesLayout layout;
    bool supported;
};

TEST (ProcessorClass, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    // Only the two rows where input and output are both mono or both stereo should pass. A single
    // discrete channel or a lone left channel is refused even though it has one channel, as are
    // disabled, missing and wider buses.
    const LayoutCase cases[] = {
        {"mono in, mono out", layoutOf ({Set::mono()}, {Set::mono()}), true},
        {"stereo in, stereo out", layoutOf ({Set::stereo()}, {Set::stereo()}), true},
        {"mono in, stereo out", layoutOf ({Set::mono()}, {Set::stereo()}), false},
        {"stereo in, mono out", layoutOf ({Set::stereo()}, {Set::mono()}), false},
        {"disabled in, stereo out", layoutOf ({Set::disabled()}, {Set::stereo()}), false},
        {"stereo in, disabled out", layoutOf ({Set::stereo()}, {Set::disabled()}), false},
        {"disabled in, disabled out", layoutOf ({Set::disabled()}, {Set::disabled()}), false},
        {"no buses at all", layoutOf ({}, {}), false},
        {"stereo in, no output bus", layoutOf ({Set::stereo()}, {}), false},
        {"no input bus, stereo out", layoutOf ({}, {Set::stereo()}), false},
        {"one discrete channel each", layoutOf ({Set::discreteChannels (1)}, {Set::discreteChannels (1)}),
         false},
        {"a lone left channel each",
         layoutOf ({Set::channelSetWithChannels ({Set::left})}, {Set::channelSetWithChannels ({Set::left})}),
         false},
        {"quadraphonic each", layoutOf ({Set::quadraphonic()}, {Set::quadraphonic()}), false},
        {"5.1 each", layoutOf ({Set::create5point1()}, {Set::create5point1()}), false},
    };

    MorvelianAudioProcessor processor;
    for (const auto& c : cases)
        EXPECT_EQ (processor.checkBusesLayoutSupported (c.layout), c.supported) << c.name;
}

TEST (ProcessorClass, GivesItsFixedAnswers)
{
    MorvelianAudioProcessor processor;

    EXPECT_EQ (processor.getName(), "MORVELIAN");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
    EXPECT_TRUE (processor.hasEditor());

    EXPECT_EQ (processor.getNumPrograms(), 1);
    // An out-of-range program index is ignored and the current program stays 0.
    processor.setCurrentProgram (3);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // Names are empty for the only program and for indices outside it, and renaming has no effect.
    for (const int index : {0, 1, -1})
        EXPECT_EQ (processor.getProgramName (index), juce::String()) << index;
    processor.changeProgramName (0, "renamed");
    EXPECT_EQ (processor.getProgramName (0), juce::String());
}

TEST (ProcessorClass, StartsWithStereoBusesNoLatencyAndDefaultValues)
{
    MorvelianAudioProcessor processor;
    const ProcessorInspector inspector{processor};

    EXPECT_EQ (processor.getLatencySamples(), 0);

    // These use ASSERT rather than EXPECT because the bus pointers below would be null without
    // them.
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    const auto* input = processor.getBus (true, 0);
    const auto* output = processor.getBus (false, 0);
    EXPECT_EQ (input->getName(), "Input");
    EXPECT_EQ (output->getName(), "Output");
    EXPECT_EQ (input->getCurrentLayout(), Set::stereo());
    EXPECT_EQ (output->getCurrentLayout(), Set::stereo());
    EXPECT_TRUE (input->isEnabled());
    EXPECT_TRUE (output->isEnabled());
    EXPECT_FALSE (processor.canAddBus (true));
    EXPECT_FALSE (processor.canRemoveBus (false));

    // The inspector's value pointers must exist before they are loaded; the defaults are 35, 20,
    // 30 and 0 percent.
    ASSERT_NE (inspector.punchParam(), nullptr);
    ASSERT_NE (inspector.dustParam(), nullptr);
    ASSERT_NE (inspector.squeezeParam(), nullptr);
    ASSERT_NE (inspector.tiltParam(), nullptr);
    EXPECT_EQ (inspector.punchParam()->load(), 35.0f);
    EXPECT_EQ (inspector.dustParam()->load(), 20.0f);
    EXPECT_EQ (inspector.squeezeParam()->load(), 30.0f);
    EXPECT_EQ (inspector.tiltParam()->load(), 0.0f);
}

TEST (ProcessorClass, ValuePointersFollowTheParameters)
{
    MorvelianAudioProcessor processor;
    const ProcessorInspector inspector{processor};

    // On Tilt's -100 to 100 range a normalised 0.25 lands at -50 percent, read back through the
    // inspector's pointer.
    processor.parameterTree.getParameter ("TILT")->setValueNotifyingHost (0.25f);
    EXPECT_FLOAT_EQ (inspector.tiltParam()->load(), -50.0f);
}

TEST (ProcessorClass, CreationFunctionMakesAnIndependentProcessor)
{
    std::unique_ptr<juce::AudioProcessor> first (createPluginFilter());
    std::unique_ptr<juce::AudioProcessor> second (createPluginFilter());

    ASSERT_NE (dynamic_cast<MorvelianAudioProcessor*> (first.get()), nullptr);
    // Moving the first processor's first parameter to the top leaves the second processor's
    // parameter at its default normalised value of 0.35.
    first->getParameters()[0]->setValue (1.0f);
    EXPECT_FLOAT_EQ (second->getParameters()[0]->getValue(), 0.35f);
}

} // namespace
