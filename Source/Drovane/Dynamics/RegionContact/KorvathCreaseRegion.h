// The crease-path members of a wheel's region context that move as one between the context and its history:
// the region, its mesh-contact cache, its crease pairs, the edge-index flags and the remembered crease test.
#pragma once

#include "Drovane/Dynamics/MeshContact/KorvathMeshCellRange.h"
#include "Drovane/Dynamics/MeshContact/KorvathMeshContactCache.h"
#include "Drovane/Dynamics/RegionContact/KorvathContactRegion.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

struct FKorvathCreaseRegion
{
    FKorvathContactRegion Region;
    std::unique_ptr<FKorvathMeshContactCache> Cache = std::make_unique<FKorvathMeshContactCache>();
    std::vector<std::pair<std::size_t, std::size_t>> CreasePairs; // region positions of bending neighbours
    bool bPairsPresent = false;
    bool bEdgeIndexValidated = false;
    bool bEdgeIndexFailed = false;
    FKorvathMeshCellRange LastTestRange; // footprint of the last crease test
    bool bLastTestValid = false;
    bool bLastTestAnswer = false;
};

// A crease region kept in the history with the bytes it was accounted at.
struct FKorvathCreaseRegionEntry
{
    FKorvathCreaseRegion Crease;
    std::uint64_t Bytes = 0;
};
