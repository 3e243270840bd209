#pragma once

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
