/*
 * Builds the host-facing parameter layout: three controls with a range of 0..100 and their own
 * defaults, plus Tilt with a range of -100..100 and a default of 0. All four share a 0.1 step, a
 * linear range and the same text and "%" label.
 */
#include "processor/Parameters.h"

namespace
{
// The range's interval, so values land on multiples of 0.1.
constexpr float percentStep = 0.1f;
// A skew of 1 maps the normalised 0..1 straight onto the range; the false after it turns off
// symmetric skew.
constexpr float linearSkew = 1.0f;
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (makePercentParameter (ParameterIDs::punch, "Punch", 35.0f));
    layout.add (makePercentParameter (ParameterIDs::dust, "Dust", 20.0f));
    layout.add (makePercentParameter (ParameterIDs::squeeze, "Squeeze", 30.0f));
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID{ParameterIDs::tilt, ParameterIDs::versionHint}, "Tilt",
        juce::NormalisableRange<float>{-100.0f, 100.0f, percentStep, linearSkew, false}, 0.0f,
        makePercentAttributes()));
    return layout;
}

std::unique_ptr<juce::AudioParameterFloat> makePercentParameter (const char* parameterID, const char* name,
                                                                 float defaultPercent)
{
    return std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID{juce::String (parameterID), ParameterIDs::versionHint}, juce::String (name),
        juce::NormalisableRange<float>{0.0f, 100.0f, percentStep, linearSkew, false}, defaultPercent,
        makePercentAttributes());
}

juce::AudioParameterFloatAttributes makePercentAttributes()
{
    return juce::AudioParameterFloatAttributes{}.withStringFromValueFunction (percentToText).withLabel ("%");
}

juce::String percentToText (float percent, int /*maximumLength*/)
{
    // For example, 35.4 gives "35" and -0.4 gives "0", never "-0".
    return juce::String (juce::roundToInt (percent));
}
