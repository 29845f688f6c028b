// Wheel contact against ground given as triangles (the top faces of slabs) above an optional flat base ground:
// the tyre solid sampled over vertical columns of a plan-cell grid, condensed into an equivalent depth, normal,
// tread zones and the push on every touched surface.
#pragma once

#include "Drovane/Course/KorvathCourseVector.h"
#include "Drovane/Course/KorvathSurfaceSample.h"
#include "Drovane/Dynamics/MeshContact/KorvathMeshCellRange.h"
#include "Drovane/Dynamics/MeshContact/KorvathMeshContactCache.h"
#include "Drovane/Dynamics/MeshContact/KorvathMeshContactCounters.h"
#include "Drovane/Dynamics/MeshContact/KorvathMeshIndexStamp.h"
#include "Drovane/Dynamics/WheelContact/KorvathContactTriangle.h"
#include "Drovane/Dynamics/WheelContact/KorvathWheelContactResult.h"

#include <cstdint>
#include <span>

// Fills Result for the tyre at Center (m, world) with radius Radius and width TireWidth (m). Axis is normalised in
// place (length floored at 1e-12). Base: the base ground (Height > -9999 means one at that height). CellSize (m)
// is the column grid; 0.04 in both production callers. Cache, when given, carries the prepared geometry between
// calls (else a local one is used and dropped); Counters are added to. CellRange fixes the cells (and turns the
// slab test off); IndexStamp only shortens cell-result cache keys. TrianglesStamp, when not 0, names the content of
// Triangles: a caller gives the same number again only for the same triangles. Surface properties are always read from
// Triangles, never from a cached copy. A non-positive size, a non-finite cell size, centre or axis leaves the
// defaults with Base and (Center.X, Center.Y, Base.Height). Takes no lock: one call per wheel at a time.
FKorvathWheelContactResult& SolveWheelMeshContact(
    FKorvathWheelContactResult& Result, const FKorvathCourseVector& Center, FKorvathCourseVector& Axis, double Radius,
    double TireWidth, const FKorvathSurfaceSample& Base, std::span<const FKorvathContactTriangle> Triangles,
    double CellSize, FKorvathMeshContactCache* Cache, FKorvathMeshContactCounters* Counters,
    const FKorvathMeshCellRange* CellRange, const FKorvathMeshIndexStamp* IndexStamp, std::uint64_t TrianglesStamp = 0);
