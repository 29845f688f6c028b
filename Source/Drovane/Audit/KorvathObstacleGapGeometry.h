// The jump gap as the map checks measure it on the course definition; the gap trials steer along it and the
// samples tell the gap's entry and exit from it.
#pragma once

#include "Drovane/Course/KorvathCourseVector.h"

struct FKorvathObstacleGapGeometry
{
    FKorvathCourseVector Start;           // m, first centreline point of the gap segment (z = take-off deck)
    FKorvathCourseVector Direction{1, 0}; // horizontal unit vector of the gap segment (z 0)
    double LengthM = 0.0;                 // m, horizontal length of the gap segment
    double DeckZM = 0.0;                  // m, z of Start
    double LandingLengthM = 0.0;          // m of landing deck after the gap
};
