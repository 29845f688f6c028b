// Positions on the road: the frame at a distance along a centreline, the projection of a world point onto the
// road, and the point a given distance ahead. All in metres, X-Y ground plane, Z up.
#pragma once

#include "Drovane/Course/KorvathCourseLayout.h"
#include "Drovane/Course/KorvathCourseVector.h"

#include <cstdint>

struct FKorvathCenterlineFrame
{
    double X = 0.0;                 // m, position on the centreline
    double Y = 0.0;                 // m
    double Z = 0.0;                 // m, base height plus the feature height at the road centre
    FKorvathCourseVector Tangent;   // unit road direction
    double Width = 0.0;             // m, road width
    double LateralDistance = 1e9;   // m; 0 from a frame query, the plan distance from a projection; 1e9 = none
    double SegmentFraction = 0.0;   // 0..1 along the segment
    std::int32_t SegmentIndex = -1; // centreline segment; -1 when no frame was found
};

// A z at or above this means "no height given" to the projections.
inline constexpr double KorvathNoProjectionHeight = 1e8;

// The frame Distance metres (in plan) along the loop from the start of Segment (negative indices wrap from the
// end); the empty frame when the distance runs past the whole loop.
FKorvathCenterlineFrame GetCenterlineFrame(const FKorvathCourseLayout& Layout, std::int32_t Segment, double Distance);
FKorvathCenterlineFrame GetExhibitionCenterlineFrame(std::int32_t Segment, double Distance);

// The road frame that best matches (X, Y, Z): the smallest squared plan distance plus 4 (frame Z + 0.96 - Z)^2
// when Z < 1e8 (a point on a bridge matches the bridge), the lowest segment on ties. NearSegment, when a valid
// segment (typically the previous answer), only speeds the search up; the answer does not depend on it.
FKorvathCenterlineFrame ProjectOntoCenterline(const FKorvathCourseLayout& Layout, double X, double Y, double Z,
                                              std::int32_t NearSegment = -1);
FKorvathCenterlineFrame ProjectOntoExhibitionCenterline(double X, double Y, double Z, std::int32_t NearSegment = -1);

// Position of the frame Ahead metres further along the road than the projection of (X, Y, Z); the origin when
// the projection finds nothing or the distance runs past the loop.
FKorvathCourseVector GetCenterlinePointAhead(const FKorvathCourseLayout& Layout, double X, double Y, double Ahead,
                                             double Z);
