// The last stage of a prepared-set rebuild: the cells of the range turned into ground columns (one centre column
// for a cell well inside a patch, the seven-point triangle rule on the clipped pieces of the others), with the
// columns of unchanged cells taken from the cell-result cache where the set allows it.
#pragma once

#include "Drovane/Dynamics/MeshContact/KorvathMeshContactCache.h"
#include "Drovane/Dynamics/MeshContact/KorvathMeshContactQuery.h"

// Fills Cache.Columns, the per-cell column tables and Cache.FlatPatchTriangle from the set's mesh triangles (with
// their source flags), patches and per-cell lists. Donor, when given, is a set built from the same triangles with
// the same patches, cell size and base height: the cells both sets sample without the cell-result cache take its
// columns instead of sampling them again, since a cell's columns depend on nothing else. Overlap, when given, is
// a set of other triangles: when both sets sample through the cell-result cache and their triangles pair up
// exactly, a cell both list alike whose every patch holds the centre far from open edges in both takes its
// centre column.
void SampleMeshColumns(FKorvathMeshContactCache& Cache, const FKorvathMeshContactQuery& Query,
                       const FKorvathMeshContactCache* Donor, const FKorvathMeshContactCache* Overlap);
