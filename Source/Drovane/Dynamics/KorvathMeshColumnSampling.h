// The last stage of a prepared-set rebuild: the cells of the range turned into ground columns (one centre column
// for a cell well inside a patch, the seven-point triangle rule on the clipped pieces of the others), with the
// columns of unchanged cells taken from the cell-result cache where the set allows it.
#pragma once

#include "Drovane/Dynamics/KorvathMeshContactCache.h"
#include "Drovane/Dynamics/KorvathMeshContactQuery.h"

// Fills Cache.Columns and Cache.FlatPatchTriangle from the set's mesh triangles, patches and per-cell lists.
void SampleMeshColumns(FKorvathMeshContactCache& Cache, const FKorvathMeshContactQuery& Query);
