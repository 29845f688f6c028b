// How far a plan point keeps from the roads of a closed centreline: the lane clearance, the test against roads at
// ground level and the test against roads below a given height. Distances are horizontal, in metres.
#pragma once

#include "Drovane/Course/KorvathCenterlinePieces.h"
#include "Drovane/Course/KorvathCourseLayout.h"

// The smallest distance from (X, Y) to a road edge of the loop less Margin; negative inside a road; 1e30 when the
// loop has no segment of non-zero length.
double GetLaneClearance(const FKorvathCenterline& Points, double X, double Y, double Margin);
// False when a segment with both ends at most 1.3 m high passes within its half width plus Margin.
bool IsClearOfGroundRoads(const FKorvathCenterline& Points, double X, double Y, double Margin);
// False when a road whose surface there lies below TestHeight - 0.1 m passes within its half width plus Margin;
// the jump gap and roads at or above that height are ignored.
bool IsClearOfLowerRoads(const FKorvathCourseLayout& Layout, const FKorvathCenterline& Points, double X, double Y,
                         double Margin, double TestHeight);
