#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

// Four floats side by side in one SSE2 register (every x86-64 has it). Each lane goes through exactly what
// one float goes through: IEEE products, sums and divisions lane by lane, never fused (-ffp-contract=off), so
// a lane's result is the scalar result to the bit.
using FourLanes = float __attribute__ ((vector_size (16)));
using FourMasks = std::int32_t __attribute__ ((vector_size (16))); // all bits set where a comparison holds

inline FourLanes loadFour (const float* source) noexcept
{
    FourLanes lanes;
    std::memcpy (&lanes, source, sizeof (lanes));
    return lanes;
}

inline void storeFour (float* destination, FourLanes lanes) noexcept
{
    std::memcpy (destination, &lanes, sizeof (lanes));
}

// What std::abs does, for one float or for four: clears the sign bit.
inline float magnitudeOf (float x) noexcept
{
    return std::abs (x);
}

inline FourLanes magnitudeOf (FourLanes x) noexcept
{
    FourMasks bits;
    std::memcpy (&bits, &x, sizeof (bits));
    bits &= 0x7fffffff;
    std::memcpy (&x, &bits, sizeof (x));
    return x;
}

// Whether a comparison held in all four lanes.
inline bool allLanes (FourMasks mask) noexcept
{
    std::uint64_t halves[2];
    std::memcpy (halves, &mask, sizeof (halves));
    return (halves[0] & halves[1]) == ~std::uint64_t{0};
}
