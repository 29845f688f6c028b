// Road points along a course centreline at a segment, a distance and a side, offset along the mitred normals of
// the closed loop and raised by the section's feature height; used to place the dressing and to probe the road.
#pragma once

#include "Drovane/Course/KorvathCenterlinePieces.h"
#include "Drovane/Course/KorvathCourseLayout.h"
#include "Drovane/Course/KorvathCourseVector.h"

#include <cstdint>

struct FKorvathTrackFrame
{
    double X = 0.0;        // m
    double Y = 0.0;        // m
    double Z = 0.0;        // m, base height plus the feature height at the sampled offset
    double TangentX = 1.0; // unit tangent along increasing station
    double TangentY = 0.0;
    double TangentZ = 0.0;
    double Width = 0.0; // m, full road width there
};

// The road point Distance metres (clamped to the segment) along segment SegmentIndex (any index from -(n - 1)
// upwards wraps onto the loop, -1 being the last segment; lower ones wrap too), Side half widths to the left (+1)
// or right (-1) of the centreline. A centreline of fewer than two points gives the default frame.
FKorvathTrackFrame SampleTrackFrame(const FKorvathCourseLayout& Layout, std::int32_t SegmentIndex, double Distance,
                                    std::int32_t Side);

// The horizontal mitre vector at point Index of the closed loop made of the first LoopLength points: the unit
// bisector of the left normals of the two segments meeting there, lengthened by 1 / cos of its angle to the
// outgoing normal (at most doubled). Degenerate segments give a zero normal; a reversal (bisector of length 0)
// gives the outgoing segment's normal.
FKorvathCourseVector GetMitreNormal(const FKorvathCenterline& Points, std::int32_t LoopLength, std::int32_t Index);
