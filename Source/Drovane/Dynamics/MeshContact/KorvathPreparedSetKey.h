// What a prepared mesh-contact set was built for (cell grid, base height, slab and input triangles), and the
// test that decides whether it still serves a new call.
#pragma once

#include "Drovane/Course/KorvathCourseVector.h"
#include "Drovane/Dynamics/WheelContact/KorvathContactTriangle.h"
#include "Drovane/Dynamics/WheelContact/KorvathWheelShape.h"

#include <cstdint>
#include <span>

struct FKorvathPreparedSetKey
{
    double CellSize = 0.0;   // m
    double BaseHeight = 0.0; // m; -1e100 without base ground
    std::int32_t CellMinX = 0;
    std::int32_t CellMinY = 0;
    std::int32_t CellMaxX = -1;
    std::int32_t CellMaxY = -1;
    // The slab a stored set stays valid in (horizontal unit directions, bounds in m); not read from a query.
    bool UseSlab = false;
    FKorvathCourseVector SlabAxis{1.0, 0.0, 0.0};
    FKorvathCourseVector SlabForward{0.0, 1.0, 0.0};
    double SlabAxisMin = 0.0;
    double SlabAxisMax = 0.0;
    double SlabForwardMin = 0.0;
    double SlabForwardMax = 0.0;
    std::span<const FKorvathContactTriangle> Triangles; // not owned
    // Of a query, the caller's stamp of Triangles; of a stored set, the stamp its triangles were found equal to.
    // 0 = none.
    std::uint64_t TrianglesStamp = 0;
};

// The stored set serves the query for the tyre Shape: same grid, base height and triangles (every compared
// number equal; a NaN matches nothing), and with a slab the whole tyre within it. The triangles are taken as equal
// without comparing them when both keys carry the same nonzero stamp.
bool PreparedSetMatches(const FKorvathPreparedSetKey& Query, const FKorvathWheelShape& Shape,
                        const FKorvathPreparedSetKey& Stored);
