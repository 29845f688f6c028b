// How the vehicle's scene contact has worked over its lifetime: rays cast and skipped, box overlaps, the
// self-verification of the skipping shortcut, and the solid facets gathered. Diagnostics only; never read by
// physics.
#pragma once

#include <cstdint>

struct FKorvathSceneQueryCounters
{
    std::uint64_t Rays = 0;                    // downward scene rays cast
    std::uint64_t Skipped = 0;                 // ground queries a wheel box proved needed no ray
    std::uint64_t RegionQueries = 0;           // box overlaps (wheel boxes and verification columns)
    std::uint64_t Compared = 0;                // skipped queries checked against a real ray
    std::uint64_t ComparisonFailures = 0;      // of those, the ray would have changed the answer
    std::uint64_t SweepSamples = 0;            // verification-sweep samples drawn
    std::uint64_t SolidFacetSamples = 0;       // contact triangles made from scene bodies
    std::uint64_t UnsupportedSolidRegions = 0; // wheel boxes holding a shape with no triangle form
};
