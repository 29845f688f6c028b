// The places where one road of a course passes over another (the exhibition's bridges over its rows, the
// obstacle course's bridge over its own road): built once per process on first use, immutable afterwards.
#pragma once

#include "Drovane/Course/KorvathCourseLayout.h"
#include "Drovane/Course/KorvathCourseVector.h"

#include <cstdint>
#include <vector>

struct FKorvathCrossingFrame
{
    double X = 0.0;               // m, crossing point on the lower road's centreline
    double Y = 0.0;               // m
    double Z = 0.0;               // m, lower road frame height
    FKorvathCourseVector Tangent; // unit tangent of the lower road
    double LowerZ = 0.0;          // m, frame height of the lower road
    double UpperZ = 0.0;          // m, frame height of the upper road above the same plan point
    std::int32_t LowerSegment = 0;
    std::int32_t UpperSegment = 0;
    std::int32_t CrossingIndex = 0; // exhibition: bridge 0..2; obstacle course: position in the list
};

// Exhibition list for kind 0, obstacle-course list for kind 2, an empty list for every other kind.
const std::vector<FKorvathCrossingFrame>& GetCourseStageFrames(const FKorvathCourseLayout& Layout);
const std::vector<FKorvathCrossingFrame>& GetExhibitionCrossingFrames();

std::vector<FKorvathCrossingFrame> BuildExhibitionCrossingFrames();
std::vector<FKorvathCrossingFrame> BuildObstacleCourseCrossingFrames();
