// What one stream of nearby ground samples remembers between calls (the last cell and triangle); owned by the
// caller, never shared between threads.
#pragma once

#include <cstdint>

struct FKorvathCourseSurface;

// One candidate triangle of a remembered rectangle with the terms of its containment test worked out (the
// vertex differences the test subtracts anyway) and its plane bounds, so that a sample in the rectangle reads
// neither the triangle nor its plane record.
struct FKorvathCachedCandidate
{
    double MinX = 0.0; // m, widened plan bounds of its plane record
    double MinY = 0.0;
    double MaxX = 0.0;
    double MaxY = 0.0;
    double AX = 0.0; // m, first vertex
    double AY = 0.0;
    double AZ = 0.0;
    double BXAX = 0.0; // m, V1 - V0 and V2 - V0 by component
    double BYAY = 0.0;
    double BZAZ = 0.0;
    double CXAX = 0.0;
    double CYAY = 0.0;
    double CZAZ = 0.0;
    double D = 0.0;             // m^2, twice the signed plan area: CYAY BXAX - CXAX BYAY
    std::int32_t Triangle = -1; // top triangle number
};

struct FKorvathSurfaceSampleCache
{
    const FKorvathCourseSurface* Surface = nullptr; // the surface the cache belongs to; another one resets it
    std::int32_t CellIndex = -1;                    // remembered cell or sub-cell; -1 = none
    std::int32_t LastTriangle = -1;                 // last winning top triangle; -1 = none
    double CellX = 0.0;                             // m, corner of the remembered cell
    double CellY = 0.0;                             // m
    double CellSize = 0.0;                          // m, 0.1 or 0.025
    std::uint8_t bSubCell = 0;                      // the remembered cell is a sub-cell
    // Within the open rectangle Region (m) of the remembered cell and the 1 m cell (CoarseColumn, CoarseRow), the
    // only triangles of the cell's list that pass the plane-bounds and coarse-cell tests are the CandidateCount
    // listed ones (-1 = no rectangle).
    std::int32_t CandidateCount = -1;
    FKorvathCachedCandidate Candidates[8] = {};
    double RegionMinX = 0.0;
    double RegionMinY = 0.0;
    double RegionMaxX = 0.0;
    double RegionMaxY = 0.0;
    std::uint64_t CoarseColumn = 0;
    std::uint64_t CoarseRow = 0;
};
