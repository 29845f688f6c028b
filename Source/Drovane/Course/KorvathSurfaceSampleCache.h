// What one stream of nearby ground samples remembers between calls (the last cell and triangle); owned by the
// caller, never shared between threads.
#pragma once

#include <cstdint>

struct FKorvathCourseSurface;

// The containment test of one candidate triangle worked out up to the point: the vertex differences the test
// subtracts anyway, turned by the sign of the plan area so that the area is positive (negating both sides of a
// quotient or a comparison changes no bit of its result), with the tolerances that depend only on the area.
struct FKorvathCandidateTerms
{
    // The plan terms come in the pairs that the two numerators of a point's weights take, so that both are worked
    // out in the two lanes of a vector: (AX, AY), then (CY, BX) and (CX, BY).
    double AX = 0.0; // m, first vertex
    double AY = 0.0;
    double CY = 0.0; // m, (V2 - V0).Y times the sign of the plan area
    double BX = 0.0; // m, (V1 - V0).X and .Y times the sign of the plan area
    double CX = 0.0; // m, (V2 - V0).X times the sign of the plan area
    double BY = 0.0;
    double D = 0.0;      // m^2, twice the plan area, at least 1e-12
    double AZ = 0.0;     // m, first vertex
    double BZ = 0.0;     // m, (V1 - V0).Z
    double CZ = 0.0;     // m, (V2 - V0).Z
    double Margin = 0.0; // m^2, 1e-6 D: how far outside a point may lie before the division decides
    double Upper = 0.0;  // m^2, D + Margin
};

// One candidate of a remembered rectangle: its widened plan bounds and its containment terms in one record, so
// that a sample reads each candidate in one go.
struct FKorvathCachedCandidate
{
    double MinX = 0.0; // m, widened plan bounds of the triangle's plane record
    double MinY = 0.0;
    double MaxX = 0.0;
    double MaxY = 0.0;
    FKorvathCandidateTerms Terms;
    std::int32_t Triangle = 0; // top triangle number
};

struct FKorvathSurfaceSampleCache
{
    // Most candidates a remembered rectangle keeps.
    static constexpr std::int32_t MaxCandidates = 8;

    const FKorvathCourseSurface* Surface = nullptr; // the surface the cache belongs to; another one resets it
    std::int32_t CellIndex = -1;                    // remembered cell or sub-cell; -1 = none
    std::int32_t LastTriangle = -1;                 // last winning top triangle; -1 = none
    double CellX = 0.0;                             // m, corner of the remembered cell
    double CellY = 0.0;                             // m
    double CellSize = 0.0;                          // m, 0.1 or 0.025
    // m: the remembered cell less 1e-9 on each side; a point strictly inside keeps the cell
    double CellMinX = 0.0;
    double CellMinY = 0.0;
    double CellMaxX = 0.0;
    double CellMaxY = 0.0;
    std::uint8_t bSubCell = 0;              // the remembered cell is a sub-cell
    std::uint8_t bLastTriangleAnswered = 0; // the last sample was answered by the last triangle alone
    // LastTerms hold the terms of top triangle LastTermsTriangle (-1 = none), which nothing else overlaps, when
    // bLastTermsUsable is 1
    std::uint8_t bLastTermsUsable = 0;
    std::int32_t LastTermsTriangle = -1;
    FKorvathCandidateTerms LastTerms;
    // Within the open rectangle Region (m), which lies inside the remembered cell, the course bounds and one 1 m
    // cell, the only triangles of the cell's list that pass the plane-bounds and coarse-cell tests and have a plan
    // area are among the CandidateCount listed ones (-1 = no rectangle; the rectangle is then empty, so that no
    // point lies in it).
    std::int32_t CandidateCount = -1;
    double RegionMinX = 1e300;
    double RegionMinY = 1e300;
    double RegionMaxX = -1e300;
    double RegionMaxY = -1e300;
    FKorvathCachedCandidate Candidates[MaxCandidates] = {};
};
