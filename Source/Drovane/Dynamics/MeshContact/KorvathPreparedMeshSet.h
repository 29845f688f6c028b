// Obtaining the prepared geometry of one mesh contact call: the cache's current set when it still serves the
// call, an earlier set brought back from the history, or a rebuild from the call's triangles.
#pragma once

#include "Drovane/Dynamics/MeshContact/KorvathMeshContactCache.h"
#include "Drovane/Dynamics/MeshContact/KorvathMeshContactCounters.h"
#include "Drovane/Dynamics/MeshContact/KorvathMeshContactQuery.h"

// Most cells a prepared set may span; a larger range prepares no cells (and so no columns).
inline constexpr std::uint64_t KorvathMaximumMeshContactCells = 1u << 22;

// Makes Cache's current set serve Query: reuses it, restores a history entry (Restores += 1) or rebuilds it
// (Misses += 1), keeping the replaced set in the history when bKeepHistory. Counters may be null.
void PrepareMeshContactSet(FKorvathMeshContactCache& Cache, const FKorvathMeshContactQuery& Query, bool bKeepHistory,
                           FKorvathMeshContactCounters* Counters);

// Rebuilds Cache's current set from Query's triangles.
void RebuildMeshContactSet(FKorvathMeshContactCache& Cache, const FKorvathMeshContactQuery& Query);
