// A level of a road crossing that a stage trial's route passes: where it is, which way the road runs there and
// what the route observation saw of it.
#pragma once

#include "Drovane/Course/KorvathCourseVector.h"

#include <cstdint>

struct FKorvathObstacleCrossing
{
    std::int32_t Index = 0; // position of the crossing in the course's crossing list
    bool bUpper = false;    // the upper road rather than the lower one
    bool bApproached = false;
    bool bPassed = false;
    double X = 0.0;                 // m, plan position of the crossing
    double Y = 0.0;                 // m
    double LevelZ = 0.0;            // m, road height of this level
    FKorvathCourseVector Direction; // horizontal unit vector of the level's centreline segment (z 0)
    double RequiredProgressM = 0.0; // m of route progress from the trial's start to the crossing
    double MinimumDistanceM = 1e9;  // m, closest horizontal approach
    double ClosestBodyZM = 0.0;     // m, body height at the closest approach
};
