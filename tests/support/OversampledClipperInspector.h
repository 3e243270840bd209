/*
 * Gives tests reach into an OversampledClipper's private rings, their positions and its lane
 * choice, through a reference to a live clipper. sameRingsAs walks the clipper's channels in
 * order. Within each channel it checks the bits of the three rings before the three positions, so
 * a failure reports the first channel that differs and, within it, the first ring or the position
 * triple.
 */
#pragma once

#include "processor/OversampledClipper.h"
#include "support/SameBits.h"

#include <gtest/gtest.h>

#include <iterator>

// White-box access to the oversampled clipper's private members, for the tests only.
struct OversampledClipperInspector
{
    // Held by reference, so the inspector must not outlive the clipper it wraps.
    OversampledClipper& clipper;

    static bool processorHasEightLanes() { return OversampledClipper::processorHasEightLanes(); }
    // The method is const only on the inspector; it still writes the clipper's flag through the
    // reference.
    void useEightLanes (bool eightLanes) const { clipper.useEightLanes = eightLanes; }

    // Whether every ring and position holds the same bits as in the other clipper; a failure names the first
    // ring that differs.
    testing::AssertionResult sameRingsAs (const OversampledClipper& other) const
    {
        // Compares as many elements as the own ring holds, so both rings are taken to be of the
        // same array type.
        const auto ring = [] (const auto& own, const auto& others)
        { return testsupport::sameBits (own, others, std::size (own)); };

        for (size_t c = 0; c < std::size (clipper.inputHistory); ++c)
        {
            const std::pair<const char*, testing::AssertionResult> rings[] = {
                {"input history", ring (clipper.inputHistory[c], other.inputHistory[c])},
                {"odd history", ring (clipper.oddHistory[c], other.oddHistory[c])},
                {"even delay", ring (clipper.evenDelay[c], other.evenDelay[c])},
            };
            for (const auto& [name, same] : rings)
                if (!same)
                    return testing::AssertionFailure()
                           << "channel " << c << ", " << name << ", " << same.message();

            // Reached only after all three rings of this channel match; the failure message gives
            // the three positions of both clippers.
            if (clipper.inputIndex[c] != other.inputIndex[c] || clipper.oddIndex[c] != other.oddIndex[c] ||
                clipper.evenIndex[c] != other.evenIndex[c])
                return testing::AssertionFailure()
                       << "channel " << c << ", positions (input, odd, even): " << clipper.inputIndex[c]
                       << ", " << clipper.oddIndex[c] << ", " << clipper.evenIndex[c] << " instead of "
                       << other.inputIndex[c] << ", " << other.oddIndex[c] << ", " << other.evenIndex[c];
        }
        return testing::AssertionSuccess();
    }
};
