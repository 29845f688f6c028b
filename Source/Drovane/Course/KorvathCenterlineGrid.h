// A uniform plan grid over a centreline listing the segments that pass through each cell, so that projections
// look only at the road near the queried point. Built once per centreline, immutable afterwards.
#pragma once

#include "Drovane/Course/KorvathCenterlinePieces.h"
#include "Drovane/Course/KorvathCourseLayout.h"

#include <cstdint>
#include <vector>

struct FKorvathCenterlineGrid
{
    // Plan geometry of one segment, for quick distance bounds.
    struct FSegment
    {
        double X = 0.0;                    // m, start point
        double Y = 0.0;                    // m
        double DX = 0.0;                   // m, start to end
        double DY = 0.0;                   // m
        double InverseLengthSquared = 0.0; // 1/m^2; 0 for a zero-length segment
    };

    double MinX = 0.0;     // m, corner of cell (0, 0)
    double MinY = 0.0;     // m
    double CellSize = 2.0; // m
    std::int32_t CountX = 0;
    std::int32_t CountY = 0;
    std::vector<std::int32_t> CellStart;    // CountX * CountY + 1 offsets into CellSegments, row-major in y
    std::vector<std::int32_t> CellSegments; // segment numbers, ascending within a cell
    std::vector<FSegment> Segments;         // one per centreline segment
    std::vector<double> SegmentLengths;     // m, x-y length of each segment
};

// Every segment is listed in each cell its plan bounding box touches; the grid reaches 30 m beyond the road.
FKorvathCenterlineGrid BuildCenterlineGrid(const FKorvathCenterline& Points);

// The grid of the layout's centreline, built on first use.
const FKorvathCenterlineGrid& GetCenterlineGrid(const FKorvathCourseLayout& Layout);
