// What one stream of nearby ground samples remembers between calls (the last cell and triangle); owned by the
// caller, never shared between threads.
#pragma once

#include <cstdint>

struct FKorvathCourseSurface;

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
    std::int32_t Candidates[8] = {};
    double RegionMinX = 0.0;
    double RegionMinY = 0.0;
    double RegionMaxX = 0.0;
    double RegionMaxY = 0.0;
    std::uint64_t CoarseColumn = 0;
    std::uint64_t CoarseRow = 0;
};
