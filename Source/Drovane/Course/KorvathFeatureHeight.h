// The obstacle heights that the sections of each course add to the centreline's base height, as functions of the
// section-local station s (m from the section start), lateral offset y (m, positive to the left) and section
// length L (m); and the two predicates other code uses to skip places (jump gap, rock field).
#pragma once

#include "Drovane/Course/KorvathCourseLayout.h"

#include <cstdint>

struct FKorvathRoller
{
    double Station = 0.0;         // m along the section
    double Radius = 0.0;          // m
    std::int32_t SurfaceKind = 0; // surface kind of the roller's top
};

inline constexpr int KorvathRollerCount = 30;

// The transverse rollers of the obstacle course's section 1, in station order.
const FKorvathRoller* GetObstacleRollers();

// Height above the base road (m); unlisted sections and unknown kinds give 0.
double GetFeatureHeight(const FKorvathCourseLayout& Layout, std::int32_t Section, double S, double Y, double L);

double GetExhibitionFeatureHeight(std::int32_t Section, double S, double Y, double L);

// Whether a centreline segment is the obstacle course's jump gap (a segment with no road under it).
bool IsJumpGapSegment(const FKorvathCourseLayout& Layout, std::int32_t Segment);
