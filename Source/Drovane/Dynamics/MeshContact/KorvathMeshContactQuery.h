// What one mesh contact call asks of its prepared geometry: the tyre, the triangles, the cell grid and the base
// ground, as the solver's stages pass them on.
#pragma once

#include "Drovane/Course/KorvathSurfaceSample.h"
#include "Drovane/Dynamics/MeshContact/KorvathMeshIndexStamp.h"
#include "Drovane/Dynamics/WheelContact/KorvathContactTriangle.h"
#include "Drovane/Dynamics/WheelContact/KorvathWheelShape.h"

#include <cstdint>
#include <span>

struct FKorvathMeshContactQuery
{
    const FKorvathWheelShape* Shape = nullptr;          // the tyre, unit axis
    const FKorvathSurfaceSample* Base = nullptr;        // the base ground sample
    std::span<const FKorvathContactTriangle> Triangles; // the call's own triangles; their samples are read here
    double CellSize = 0.0;                              // m, finite and > 0
    double BaseHeight = -1e100;                         // m; -1e100 without base ground
    bool bHasGround = false;                            // a base ground exists
    double HalfExtentX = 0.0;                           // m, footprint half extents in plan
    double HalfExtentY = 0.0;
    std::int32_t CellMinX = 0; // cell range of the call
    std::int32_t CellMinY = 0;
    std::int32_t CellMaxX = -1;
    std::int32_t CellMaxY = -1;
    bool bHasCellRange = false;                         // the caller fixed the range: no slab, footprint-limited
    const FKorvathMeshIndexStamp* IndexStamp = nullptr; // may shorten cell-result cache keys
    std::uint64_t TrianglesStamp = 0;                   // names the content of Triangles; 0 = not named
    bool bHasCache = false;                             // the caller passed a cache record
};

// Padding in cells of the boundary tests: max(ceil(0.08 / CellSize), 2).
std::int32_t MeshContactPadding(double CellSize);
