#include "processor/OversampledClipper.h"

#include "processor/FourLanes.h"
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

// Leaves a ring as numValues further writes (values[0] first) would: the position numValues slots further
// down and the newest values in their slots. Writes that later ones would overwrite are skipped.
void storeNewest (float* ring, int length, int& position, const float* values, int numValues) noexcept
{
    position = (position + length - numValues % length) % length;
    for (int d = 0, slot = position; d < std::min (numValues, length); ++d)
    {
        ring[slot] = values[numValues - 1 - d];
        if (++slot == length)
            slot = 0;
    }
}

// Copies the values written 1 .. count calls ago out of a ring, oldest first, ending just before `end`.
void loadNewest (const float* ring, int length, int position, float* end, int count) noexcept
{
    for (int d = 0, slot = position; d < count; ++d)
    {
        *(end - 1 - d) = ring[slot];
        if (++slot == length)
            slot = 0;
    }
}

// The 48-tap sums of successive calls do not depend on one another, so a vector register can carry several of
// them, one per lane. Each lane then takes its sum through the same products and additions, in the same
// order, as the scalar loop (no fused multiply-add: products are rounded before they are added), so every
// lane's result is the scalar result. Four lanes are SSE2, which every x86-64 has; eight are AVX, taken only
// where the processor has it.
using EightLanes = float __attribute__ ((vector_size (32)));
constexpr int sumsInFlight = 8; // independent sums per lane hide the latency of each addition
constexpr int longestPass = 8 * sumsInFlight;

// sums[j] = start[j] + c[0] x[j] + c[1] x[j - 1] + ... + c[47] x[j - 47], added in that order (from 0 when
// there is no start), for j from 0 to numSums rounded up to a whole pass. x[j - 47] must be readable.
template <typename Lanes, bool fromStart>
[[gnu::always_inline]] inline void halfbandSums (const float* x, const float* start, float* sums,
                                                 int numSums) noexcept
{
    constexpr int width = (int)(sizeof (Lanes) / sizeof (float));
    constexpr int numTaps = (int)halfbandCoefficients.size();

    for (int j = 0; j < numSums; j += width * sumsInFlight)
    {
        Lanes sum[sumsInFlight];
        for (int g = 0; g < sumsInFlight; ++g)
        {
            sum[g] = Lanes{};
            if constexpr (fromStart)
                std::memcpy (&sum[g], start + j + g * width, sizeof (Lanes));
        }

        for (int k = 0; k < numTaps; ++k)
        {
            const Lanes coefficient = Lanes{} + halfbandCoefficients[(size_t)k]; // in every lane, exactly

            for (int g = 0; g < sumsInFlight; ++g)
            {
                Lanes input;
                std::memcpy (&input, x + j + g * width - k, sizeof (Lanes));
                sum[g] = sum[g] + coefficient * input;
            }
        }

        for (int g = 0; g < sumsInFlight; ++g)
            std::memcpy (sums + j + g * width, &sum[g], sizeof (Lanes));
    }
}

template <bool fromStart>
void halfbandSumsFourLanes (const float* x, const float* start, float* sums, int numSums) noexcept
{
    halfbandSums<FourLanes, fromStart> (x, start, sums, numSums);
}

#if defined(__x86_64__) || defined(__i386__)
// Compiled for AVX on its own; called only where the processor reports AVX. No FMA: that is another target.
template <bool fromStart>
__attribute__ ((target ("avx"))) void halfbandSumsEightLanes (const float* x, const float* start, float* sums,
                                                              int numSums) noexcept
{
    halfbandSums<EightLanes, fromStart> (x, start, sums, numSums);
}

bool processorHasAvx() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx") != 0;
}
#else
template <bool fromStart>
void halfbandSumsEightLanes (const float* x, const float* start, float* sums, int numSums) noexcept
{
    halfbandSums<EightLanes, fromStart> (x, start, sums, numSums);
}

bool processorHasAvx() noexcept
{
    return false;
}
#endif

template <bool fromStart>
void halfbandSums (bool eightLanes, const float* x, const float* start, float* sums, int numSums) noexcept
{
    if (eightLanes)
        halfbandSumsEightLanes<fromStart> (x, start, sums, numSums);
    else
        halfbandSumsFourLanes<fromStart> (x, start, sums, numSums);
}

int roundUpToWholePasses (int numSums) noexcept
{
    return (numSums + longestPass - 1) / longestPass * longestPass;
}
} // namespace

bool OversampledClipper::processorHasEightLanes() noexcept
{
    static const bool hasAvx = processorHasAvx();
    return hasAvx;
}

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

void OversampledClipper::processBlock (int channel, const float* input, const float* threshold, float knee,
                                       float* output, int numSamples) noexcept
{
    const int ch = std::clamp (channel, 0, numChannels - 1);

    for (int start = 0; start < numSamples; start += maxChunkLength)
        processChunk (ch, input + start, threshold + start, knee, output + start,
                      std::min (maxChunkLength, numSamples - start));
}

// processSample's steps for a run of calls, step by step instead of call by call. The rings are unrolled into
// sequences that run oldest first, from the values already stored up to this run's, so that call j's value
// of d calls ago sits d places before its own; the sums then read straight along them.
void OversampledClipper::processChunk (int ch, const float* input, const float* threshold, float knee,
                                       float* output, int numSamples) noexcept
{
    static_assert (maxChunkLength % longestPass == 0);
    constexpr int pastInputs = numTaps - 1; // the first call reads back 47 inputs
    constexpr int pastOdd = numTaps;        // and 48 clipped odd values
    constexpr int pastEven = numTaps / 2;   // and the clipped even value stored 24 calls before it

    const int n = numSamples;
    const int padded = roundUpToWholePasses (n); // the sums run in whole passes over zeros beyond n

    float inputs[pastInputs + maxChunkLength];
    float odd[maxChunkLength];
    float clippedOdd[pastOdd + maxChunkLength];
    float clippedEven[pastEven + maxChunkLength];
    float sums[maxChunkLength];

    // The inputs: those in the ring, then this run's.
    loadNewest (inputHistory[ch], inputRingLength, inputIndex[ch], inputs + pastInputs, pastInputs);
    std::copy (input, input + n, inputs + pastInputs);
    std::fill (inputs + pastInputs + n, inputs + pastInputs + padded, 0.0f);

    // The odd phase of every call, from 0 over its 48 newest inputs.
    halfbandSums<false> (useEightLanes, inputs + pastInputs, nullptr, odd, padded);

    // Both phases clipped with each call's own threshold, after the values already in the rings.
    loadNewest (evenDelay[ch], evenDelayLength, evenIndex[ch], clippedEven + pastEven, pastEven);
    loadNewest (oddHistory[ch], oddRingLength, oddIndex[ch], clippedOdd + pastOdd, pastOdd);
    softClipBlock (inputs + pastInputs - numTaps / 2, threshold, knee, clippedEven + pastEven, n);
    softClipBlock (odd, threshold, knee, clippedOdd + pastOdd, n);
    std::fill (clippedEven + pastEven + n, clippedEven + pastEven + padded, 0.0f);
    std::fill (clippedOdd + pastOdd + n, clippedOdd + pastOdd + padded, 0.0f);

    // Decimation: call j starts from the even value of call j - 24 and reads the odd values of calls j - 1
    // back to j - 48.
    halfbandSums<true> (useEightLanes, clippedOdd + pastOdd - 1, clippedEven, sums, padded);
    for (int j = 0; j < n; ++j)
        output[j] = 0.5f * sums[j];

    storeNewest (inputHistory[ch], inputRingLength, inputIndex[ch], inputs + pastInputs, n);
    storeNewest (evenDelay[ch], evenDelayLength, evenIndex[ch], clippedEven + pastEven, n);
    storeNewest (oddHistory[ch], oddRingLength, oddIndex[ch], clippedOdd + pastOdd, n);
}
