#pragma once

#include <cmath>

// One-pole coefficients and followers, for the processor's detectors and filters and the Dust generator's.
// Single precision throughout: the product, the quotient and the exponential are each rounded to float.

// exp(-1 / (fs * T)): the share of its old value that a follower with a time constant of T seconds keeps per
// sample.
inline float followerCoefficient (float sampleRate, float seconds) noexcept
{
    return std::exp (-1.0f / (sampleRate * seconds));
}

// 1 - exp(-w / fs): the fraction of the distance to its input that a one-pole low-pass at w radians per
// second covers per sample.
inline float onePoleCoefficient (float radiansPerSecond, float sampleRate) noexcept
{
    return 1.0f - std::exp (-radiansPerSecond / sampleRate);
}

// A follower that rises with one coefficient and falls (or holds) with the other.
inline float followLevel (float level, float input, float attackCoeff, float releaseCoeff) noexcept
{
    const float k = input > level ? attackCoeff : releaseCoeff;
    return (1.0f - k) * input + k * level;
}

// followLevel for block loops: both possible results are computed before the comparison picks one. The
// products and sums are the same, but the comparison no longer holds them up, which shortens the chain from
// one sample to the next.
struct LevelFollower
{
    LevelFollower (float attack, float release) noexcept
        : attackCoeff (attack)
        , releaseCoeff (release)
        , attackShare (1.0f - attack)
        , releaseShare (1.0f - release)
    {
    }

    float next (float level, float input) const noexcept
    {
        const float rising = attackShare * input + attackCoeff * level;
        const float falling = releaseShare * input + releaseCoeff * level;
        return input > level ? rising : falling;
    }

    float attackCoeff, releaseCoeff, attackShare, releaseShare;
};
