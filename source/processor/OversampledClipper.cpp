#include "processor/OversampledClipper.h"

#include "processor/SoftClip.h"

#include <algorithm>
#include <cstring>

namespace
{
// Moves a ring position one slot down, wrapping from 0 to length - 1; the newest value goes there, so
// slot (position + d) % length holds the value written d calls ago.
inline int stepRingDown (int position, int length) noexcept
{
    return (position + length - 1) % length;
}
} // namespace

void OversampledClipper::reset() noexcept
{
    std::memset (inputHistory, 0, sizeof (inputHistory));
    std::memset (oddHistory, 0, sizeof (oddHistory));
    std::memset (evenDelay, 0, sizeof (evenDelay));
    std::fill (std::begin (inputIndex), std::end (inputIndex), 0);
    std::fill (std::begin (oddIndex), std::end (oddIndex), 0);
    std::fill (std::begin (evenIndex), std::end (evenIndex), 0);
}

float OversampledClipper::processSample (int channel, float input, float threshold, float knee) noexcept
{
    const int ch = std::clamp (channel, 0, numChannels - 1);
    const auto& c = halfbandCoefficients;

    int& in = inputIndex[ch];
    in = stepRingDown (in, inputRingLength);
    inputHistory[ch][in] = input;

    // Odd phase: half an input sample after in(24), interpolated from the last 48 inputs.
    float odd = 0.0f;
    for (int k = 0; k < numTaps; ++k)
        odd = odd + c[(size_t)k] * inputHistory[ch][(in + k) % inputRingLength];

    // Even phase: the input of 24 calls ago, which needs no filter.
    const float evenClipped =
        softClip (inputHistory[ch][(in + numTaps / 2) % inputRingLength], threshold, knee);

    int& even = evenIndex[ch];
    even = stepRingDown (even, evenDelayLength);
    evenDelay[ch][even] = evenClipped;

    int& oddPos = oddIndex[ch];
    oddPos = stepRingDown (oddPos, oddRingLength);
    oddHistory[ch][oddPos] = softClip (odd, threshold, knee);

    // Decimation: the even sample 24 calls old plus the 48 odd samples around it (1..48 calls old).
    float sum = evenDelay[ch][(even + numTaps / 2) % evenDelayLength];
    for (int k = 0; k < numTaps; ++k)
        sum = sum + c[(size_t)k] * oddHistory[ch][(oddPos + k + 1) % oddRingLength];

    return 0.5f * sum;
}
