#pragma once

#include <cstdint>
#include <cstring>

// The bit pattern of a float. Equal patterns give equal results from any function of that value alone, and
// comparing patterns tells -0.0 from +0.0: results are compared to the bit.
inline std::uint32_t floatBits (float value) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}
