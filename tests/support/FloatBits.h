#pragma once

#include <cstdint>
#include <cstring>

// The bit pattern of a float: compares results to the bit, telling -0.0 from +0.0.
inline std::uint32_t floatBits (float value) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}
