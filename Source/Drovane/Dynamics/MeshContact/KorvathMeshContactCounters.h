// Statistics of the mesh contact solver, summed over calls for the performance profiler; the field order
// and widths are the profiler's column order.
#pragma once

#include <cstdint>

struct FKorvathMeshContactCounters
{
    double PrepareMilliseconds = 0.0;       // ms: prepared-geometry lookup, rebuild and column sampling
    double EvaluateMilliseconds = 0.0;      // ms: the rest of each call
    double TerrainGatherMilliseconds = 0.0; // ms: written by the dispatcher and the actor's gathering
    double SceneCollectMilliseconds = 0.0;  // ms: written by the actor's scene collection
    std::uint64_t Calls = 0;                // counted before the input checks
    std::uint64_t Misses = 0;               // prepared geometry rebuilt from the triangles
    std::uint64_t Restores = 0;             // an earlier prepared set matched and was brought back
    std::uint64_t TerrainFacets = 0;        // input triangles without a Source
    std::uint64_t SceneFacets = 0;          // input triangles with a Source
    std::uint64_t PlannedNodes = 0;         // columns of the prepared set the call used
    std::uint64_t ActiveLineNodes = 0;      // columns integrated
    std::uint64_t ExactCalls = 0;           // calls answered by the exact flat-patch plane solve
};
