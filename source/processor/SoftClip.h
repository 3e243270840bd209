#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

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
    using FourSamples = float __attribute__ ((vector_size (16)));
    using FourMasks = std::int32_t __attribute__ ((vector_size (16)));

    int i = 0;
    for (; i + 4 <= numSamples; i += 4)
    {
        FourSamples samples, thresholds, magnitudes;
        FourMasks bits;
        std::memcpy (&samples, x + i, sizeof (samples));
        std::memcpy (&thresholds, threshold + i, sizeof (thresholds));
        std::memcpy (&bits, &samples, sizeof (bits));
        bits &= 0x7fffffff; // std::fabs
        std::memcpy (&magnitudes, &bits, sizeof (magnitudes));

        // Lanes where softClip returns its input: all bits set, else none.
        const FourMasks within = thresholds >= magnitudes;
        std::uint64_t halves[2];
        std::memcpy (halves, &within, sizeof (halves));

        if ((halves[0] & halves[1]) == ~std::uint64_t{0})
            std::memcpy (out + i, &samples, sizeof (samples));
        else
            for (int k = i; k < i + 4; ++k)
                out[k] = softClip (x[k], threshold[k], knee);
    }

    for (; i < numSamples; ++i)
        out[i] = softClip (x[i], threshold[i], knee);
}
