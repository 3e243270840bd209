#pragma once

#include "processor/FourLanes.h"
#include "processor/OversampledClipper.h"
#include "processor/SoftClip.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

// The arithmetic of one sample of the chain, shared by the plain and the blockwise form of each pass so that
// both compute the same thing the same way: every product and sum in single precision, in this order.
namespace chain
{
// Control values arrive in percent and are scaled by a float multiplication, not a division by 100.
constexpr float percentToUnit = 0.01f;

// The Dust tail delay is a sixteenth note of the host's tempo, or of this one when the host gives none.
constexpr double defaultTempoBpm = 120.0;

// Length of a sixteenth note in samples at the given tempo: a quarter of a beat.
inline float sixteenthNoteSamples (double bpm, double sampleRate) noexcept
{
    return (float)(60.0 / bpm * sampleRate) * 0.25f;
}

// The dry path is delayed by the clipper's latency; its ring has one slot more, being written before it is
// read.
constexpr int dryDelayLength = OversampledClipper::latencySamples + 1;

// Control pass.
constexpr float gainFloorDb = -120.0f;
constexpr float maximumSqueezeMix = 0.9f;
constexpr float tiltDbAtFullScale = 9.0f;
constexpr float transientFloor = 1.0e-5f;      // fast envelope below -100 dBFS: no transient, baseline held
constexpr float transientRangeDb = 14.0f;      // rise above the baseline that counts as a full transient
constexpr float squeezeActiveFloor = 1.0e-4f;  // smoothed Squeeze at or below this boosts nothing
constexpr float maximumBoostDb = 26.0f;        // at full Squeeze
constexpr float boostPerDbBelowCeiling = 0.7f; // dB of boost per dB of level below the ceiling
constexpr float boostCeilingDb = -6.0f;        // levels at or above it get no boost
constexpr float boostFadeStartDb = -75.0f;     // levels at or below it get no boost
constexpr float boostFadeRangeDb = 20.0f;      // full boost from -55 dBFS

// Audio pass.
constexpr float punchDriveRange = 2.6f;
constexpr float punchThresholdRange = 0.5f;
constexpr float punchKnee = 0.5f;
constexpr float crackleScale = 9.0f;
constexpr float crackleGain = 2.5f;
constexpr float squeezeCeiling = 0.5012f;
constexpr float squeezeMagnitudeFloor = 1.0e-6f;
constexpr float finalClipThreshold = 0.88f;
constexpr float finalClipKnee = 0.12f;

inline float toDecibels (float gain) noexcept
{
    return juce::Decibels::gainToDecibels (gain, gainFloorDb);
}

// Squeeze's share of the parallel mix, from the smoothed Squeeze.
inline float squeezeMixFor (float squeeze) noexcept
{
    return juce::jlimit (0.0f, 1.0f, squeeze) * maximumSqueezeMix;
}

// Positive Tilt lowers the band below 700 Hz and raises the band above it, 9 dB each at full scale; this is
// the low band's gain, and the high band's is its reciprocal.
inline float tiltLowGainFor (float tilt) noexcept
{
    return juce::Decibels::decibelsToGain (-tilt * tiltDbAtFullScale);
}

// The transient amount is how far the fast-over-slow level rises above its own baseline, which falls at once
// and rises slowly.
inline float transientAmountFrom (float fastDb, float slowDb, float& baselineDb, float baselineCoeff) noexcept
{
    const float difference = std::max (fastDb - slowDb, 0.0f);

    if (baselineDb > difference)
        baselineDb = difference;
    else
        baselineDb = baselineCoeff * baselineDb + (1.0f - baselineCoeff) * difference;

    return juce::jlimit (0.0f, 1.0f, (difference - baselineDb) / transientRangeDb);
}

// Quiet passages get up to 26 dB, faded in from -75 dBFS and held back while a transient plays.
inline float boostTargetDb (float levelDb, float squeeze, float transient) noexcept
{
    if (!(levelDb < boostCeilingDb))
        return 0.0f;

    const float fadeIn = juce::jlimit (0.0f, 1.0f, (levelDb - boostFadeStartDb) / boostFadeRangeDb);
    const float boostLimitDb =
        std::min (maximumBoostDb * squeeze, boostPerDbBelowCeiling * (boostCeilingDb - levelDb));
    return fadeIn * boostLimitDb * (1.0f - transient);
}

// The boost falls fast and rises slowly towards its target.
inline float followBoost (float boost, float target, float fallCoeff, float riseCoeff) noexcept
{
    const float k = boost > target ? fallCoeff : riseCoeff;
    return k * boost + (1.0f - k) * target;
}

// The clipper's threshold and the drive into it: the more Punch and the stronger the transient, the harder.
inline float punchThreshold (float punch) noexcept
{
    return 1.0f - punch * punchThresholdRange;
}

inline float punchDriven (float in, float punch, float transient) noexcept
{
    return ((punch * transient) * punchDriveRange + 1.0f) * in;
}

// The crackle as it is added to the clipped signal: four products, one by one in this order.
inline float scaledCrackle (float crackle, float dust, float tailLevel) noexcept
{
    return (((crackle * crackleScale) * crackleGain) * dust) * tailLevel;
}

// std::max and std::min, written out so that they also take vectors.
template <typename T>
inline T largerOf (T a, T b) noexcept
{
    return a < b ? b : a;
}

template <typename T>
inline T smallerOf (T a, T b) noexcept
{
    return b < a ? b : a;
}

// Squeeze: a boosted copy, limited to 0.5012 of full scale and never below unity gain, mixed in parallel and
// renormalised. For one sample or, in the blockwise pass, four.
template <typename T>
inline T squeezeSample (T y, T gain, T mix, T norm) noexcept
{
    const T floor = T{} + squeezeMagnitudeFloor;
    const T unity = T{} + 1.0f;
    const T boost = largerOf (smallerOf (squeezeCeiling / largerOf (magnitudeOf (y), floor), gain), unity);
    return ((y * boost) * mix + y) * norm;
}

// Tilt and the 15 Hz high-pass act on what the processing added, never on the dry signal; the dry signal is
// then added back and the sum goes through the final soft clip.
inline float tiltRestoreAndClip (float difference, float dry, float& tiltLow, float& dc, float tiltCoeff,
                                 float dcCoeff, float lowGain, float highGain) noexcept
{
    tiltLow = (difference - tiltLow) * tiltCoeff + tiltLow;
    const float low = tiltLow;
    const float tilted = (difference - low) * highGain + lowGain * low;

    dc = (tilted - dc) * dcCoeff + dc;
    const float out = (tilted - dc) + dry;

    return softClip (out, finalClipThreshold, finalClipKnee);
}
} // namespace chain
