#pragma once

#include <array>

// 48-tap half-band filter shared by the interpolator and the decimator: symmetric, centre pair positive.
// c[k] belongs to the offset 47 - 2k (in samples of the doubled rate) from the filter's centre.
inline constexpr std::array<float, 48> halfbandCoefficients{
    -2.5097634e-05f, 7.0301394e-05f,  -0.00015294283f, 0.00029095888f,  -0.00050718075f, 0.0008298576f,
    -0.0012931435f,  0.0019375903f,   -0.002810737f,   0.0039679552f,   -0.0054738224f,  0.0074044624f,
    -0.009851602f,   0.012929618f,    -0.016787883f,   0.021632833f,    -0.027768798f,   0.03567765f,
    -0.046186443f,   0.060859453f,    -0.08306263f,    0.1215824f,      -0.20871702f,    0.63545173f,
    0.63545173f,     -0.20871702f,    0.1215824f,      -0.08306263f,    0.060859453f,    -0.046186443f,
    0.03567765f,     -0.027768798f,   0.021632833f,    -0.016787883f,   0.012929618f,    -0.009851602f,
    0.0074044624f,   -0.0054738224f,  0.0039679552f,   -0.002810737f,   0.0019375903f,   -0.0012931435f,
    0.0008298576f,   -0.00050718075f, 0.00029095888f,  -0.00015294283f, 7.0301394e-05f,  -2.5097634e-05f,
};

// Soft clipping at twice the sample rate: a polyphase half-band interpolator, the clip on both phases, and
// the same filter as decimator. Exactly 48 samples of delay at every rate; two channels, no heap.
class OversampledClipper
{
public:
    static constexpr int numChannels = 2;
    static constexpr int numTaps = 48;
    static constexpr int latencySamples = 48;

    void reset() noexcept;

    // One input sample of one channel in, one output sample out, 48 samples late. Channels outside 0..1
    // are clamped; the two channels share nothing but the coefficients.
    float processSample (int channel, float input, float threshold, float knee) noexcept;

    // The same as numSamples calls of processSample on one channel, with threshold[i] for call i and one
    // knee: the same outputs to the bit and the same rings afterwards, so both forms can be mixed. Faster,
    // because the 48-tap sums of successive calls, which do not depend on each other, run side by side.
    void processBlock (int channel, const float* input, const float* threshold, float knee, float* output,
                       int numSamples) noexcept;

private:
    static constexpr int inputRingLength = numTaps;
    static constexpr int oddRingLength = numTaps + 1;       // a value is first read one call after its write
    static constexpr int evenDelayLength = numTaps / 2 + 1; // read after the write of the same call
    static constexpr int maxChunkLength = 256;              // calls that processBlock handles in one go

    void processChunk (int ch, const float* input, const float* threshold, float knee, float* output,
                       int numSamples) noexcept;

    float inputHistory[numChannels][inputRingLength]{};
    float oddHistory[numChannels][oddRingLength]{};
    float evenDelay[numChannels][evenDelayLength]{};
    int inputIndex[numChannels]{};
    int oddIndex[numChannels]{};
    int evenIndex[numChannels]{};

    // Whether the block form's sums take eight lanes at a time (AVX) or four (SSE2): eight where the
    // processor has them. The results are the same either way; tests try both.
    static bool processorHasEightLanes() noexcept;
    bool useEightLanes = processorHasEightLanes();

    friend struct OversampledClipperInspector; // white-box access for the tests
};
