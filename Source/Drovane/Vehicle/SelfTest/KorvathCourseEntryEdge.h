// The real outer edge of a course section where the course-entry contact test launches the vehicle: the point on
// the section's top surface farthest out on one side of the centreline, in the cross-section a given distance into
// the section (cut through the top triangles of the cross-section's segment and of its neighbours in the section).
#pragma once

#include "Drovane/Course/KorvathCourseSurface.h"
#include "Drovane/Course/KorvathCourseVector.h"

#include <cstdint>

struct FKorvathCourseEntryEdge
{
    bool bValid = false;
    std::int32_t FirstSegment = -1; // the section's first centreline point
    std::int32_t Segment = -1;      // the centreline segment of the cross-section
    std::int32_t Section = 15;
    double Along = 1.0;                               // m into the section from its first centreline point
    double Side = -1.0;                               // -1 or +1: which side of the centreline
    double TopHeight = 0.0;                           // m, the height of the edge point
    FKorvathCourseVector CenterlinePoint;             // m, the centreline point of the cross-section
    FKorvathCourseVector Tangent{1.0, 0.0};           // unit, horizontal
    FKorvathCourseVector Normal{0.0, 1.0};            // unit, horizontal: the tangent turned left
    FKorvathCourseVector EdgePoint;                   // m
    FKorvathCourseVector ApproachDirection{1.0, 0.0}; // unit, horizontal: from outside the edge towards the road
};

// Only section 15, an along distance in [0.05, 2] m and a side of exactly -1 or +1 are looked for; anything else,
// a section the layout does not have or a cross-section without top triangles gives an invalid edge.
FKorvathCourseEntryEdge LocateCourseEntryEdge(const FKorvathCourseSurface& Surface, std::int32_t Section, double Along,
                                              double Side);
