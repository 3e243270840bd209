// The block set-up: what every block does before its control pass. Output channels without an input are
// cleared, the host's tempo sets the Dust tail delay, and the four parameters become the smoothers' targets.

#include "processor/ChainArithmetic.h"
#include "processor/PluginProcessor.h"

#include <cmath>
#include <limits>

namespace
{
constexpr double minimumTempoBpm = 20.0;
constexpr double maximumTempoBpm = 300.0;
constexpr float minimumSixteenthSamples = 512.0f;
constexpr float maximumSixteenthSeconds = 0.6f;

// The sixteenth note kept between 512 samples and 0.6 s; the lower limit wins when both apply.
float limitedSixteenthNoteSamples (double bpm, double sampleRate) noexcept
{
    const float length = chain::sixteenthNoteSamples (bpm, sampleRate);
    const float upperLimit = (float)sampleRate * maximumSixteenthSeconds;

    if (length < minimumSixteenthSamples)
        return minimumSixteenthSamples;
    return upperLimit < length ? upperLimit : length;
}

// A ramp under way continues undisturbed when the new target equals the present one up to rounding. JUCE
// 7.0.5's SmoothedValue restarts its ramp for any change at all; later versions compare like this.
bool targetsApproximatelyEqual (float a, float b) noexcept
{
    if (!(std::isfinite (a) && std::isfinite (b)))
        return a == b;

    const float difference = std::abs (a - b);
    return difference <= std::numeric_limits<float>::min() ||
           difference <= std::numeric_limits<float>::epsilon() * std::max (std::abs (a), std::abs (b));
}

template <typename Smoothed>
void setTarget (Smoothed& smoothed, float target) noexcept
{
    if (!targetsApproximatelyEqual (target, smoothed.getTargetValue()))
        smoothed.setTargetValue (target);
}
} // namespace

MorvelianAudioProcessor::BlockExtent MorvelianAudioProcessor::setUpBlock (juce::AudioBuffer<float>& buffer)
{
    const int totalIns = getTotalNumInputChannels();
    const int totalOuts = getTotalNumOutputChannels();
    const int numSamples = buffer.getNumSamples();
    const int numChannels = juce::jlimit (0, 2, std::min (buffer.getNumChannels(), std::max (1, totalOuts)));

    // Outputs without an input carry no signal; channels the buffer does not have are left alone.
    for (int channel = totalIns; channel < std::min (totalOuts, buffer.getNumChannels()); ++channel)
        buffer.clear (channel, 0, numSamples);

    // Before the first preparation there are no delay lines yet: the audio passes through untouched.
    if (numSamples <= 0 || numChannels <= 0 || !isPrepared())
        return {};

    controlBuffer.setSize (numControlChannels, numSamples, false, false, true);

    const float sixteenth = limitedSixteenthNoteSamples (hostTempoBpm(), currentSampleRate);
    setTarget (sixteenthSmoothed, sixteenth);
    sixteenthSmoothed.skip (numSamples - 1);
    dustGenerator.setTailDelay (sixteenthSmoothed.getNextValue());

    setTarget (punchSmoothed, punchParam->load() * chain::percentToUnit);
    setTarget (dustSmoothed, dustParam->load() * chain::percentToUnit);
    setTarget (squeezeSmoothed, squeezeParam->load() * chain::percentToUnit);
    setTarget (tiltSmoothed, tiltParam->load() * chain::percentToUnit);

    return {numSamples, numChannels};
}

double MorvelianAudioProcessor::hostTempoBpm() const
{
    double bpm = chain::defaultTempoBpm;

    if (auto* hostPlayHead = getPlayHead())
        if (const auto position = hostPlayHead->getPosition())
            if (const auto hostBpm = position->getBpm())
                bpm = *hostBpm;

    // A tempo that is not a number (or infinite) counts as no tempo at all.
    if (!std::isfinite (bpm))
        bpm = chain::defaultTempoBpm;

    return juce::jlimit (minimumTempoBpm, maximumTempoBpm, bpm);
}
