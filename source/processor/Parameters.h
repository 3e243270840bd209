#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The four controls, all percentages with a 0.1 step, shown to hosts as whole numbers with the label "%".
namespace ParameterIDs
{
inline constexpr const char* punch = "PUNCH";
inline constexpr const char* dust = "DUST";
inline constexpr const char* squeeze = "SQUEEZE";
inline constexpr const char* tilt = "TILT";
inline constexpr int versionHint = 1;
} // namespace ParameterIDs

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

std::unique_ptr<juce::AudioParameterFloat> makePercentParameter (const char* parameterID, const char* name,
                                                                 float defaultPercent);

juce::AudioParameterFloatAttributes makePercentAttributes();

// Nearest whole number, an exact half going to the even neighbour; the unit is the label, not the text.
juce::String percentToText (float percent, int maximumLength);
