#pragma once

#include "processor/FourLanes.h"

#include <cmath>

// Identity up to the threshold, then bends smoothly towards threshold + knee. Odd-symmetric; a sample exactly
// at the threshold (and -0.0) passes unchanged, a NaN stays NaN, a zero knee clips hard.
inline float softClip (float x, float threshold, float knee) noexcept
{
    const float magnitude = std::fabs (x);

    if (threshold >= magnitude)
        return x;

    const float sign = x < 0.0f ? -1.0f : 1.0f;
    return ((std::tanh ((magnitude - threshold) / knee) * knee) + threshold) * sign;
}

// softClip (x[i], threshold[i], knee) for i = 0 .. numSamples - 1, written to out (which may be x). Most
// samples lie within their threshold and come back unchanged: four at a time are checked for that at once,
// and only a group with a sample beyond its threshold goes through softClip sample by sample.
inline void softClipBlock (const float* x, const float* threshold, float knee, float* out,
                           int numSamples) noexcept
{
    int i = 0;
    for (; i + 4 <= numSamples; i += 4)
    {
        const FourLanes samples = loadFour (x + i);

        if (allLanes (loadFour (threshold + i) >= magnitudeOf (samples)))
            storeFour (out + i, samples);
        else
            for (int k = i; k < i + 4; ++k)
                out[k] = softClip (x[k], threshold[k], knee);
    }

    for (; i < numSamples; ++i)
        out[i] = softClip (x[i], threshold[i], knee);
}
