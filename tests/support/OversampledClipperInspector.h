#pragma once

#include "processor/OversampledClipper.h"

#include <cstring>

// White-box access to the oversampled clipper's private members, for the tests only.
struct OversampledClipperInspector
{
    OversampledClipper& clipper;

    static bool processorHasEightLanes() { return OversampledClipper::processorHasEightLanes(); }
    void useEightLanes (bool eightLanes) const { clipper.useEightLanes = eightLanes; }

    // Whether every ring and position holds the same bits as in the other clipper.
    bool sameRingsAs (const OversampledClipper& other) const
    {
        const auto same = [] (const auto& a, const auto& b) { return std::memcmp (a, b, sizeof (a)) == 0; };
        return same (clipper.inputHistory, other.inputHistory) &&
               same (clipper.oddHistory, other.oddHistory) && same (clipper.evenDelay, other.evenDelay) &&
               same (clipper.inputIndex, other.inputIndex) && same (clipper.oddIndex, other.oddIndex) &&
               same (clipper.evenIndex, other.evenIndex);
    }
};
