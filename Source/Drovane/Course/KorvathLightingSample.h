// One illumination sample point of a course's road: where the route lamps' light is measured and weighed.
#pragma once

#include "Drovane/Course/KorvathCourseVector.h"

#include <cstdint>

struct FKorvathLightingSample
{
    double X = 0.0;                       // m
    double Y = 0.0;                       // m
    double Z = 0.0;                       // m, just above the ground (0.04 m)
    FKorvathCourseVector Normal{0, 0, 1}; // unit ground normal
    double AreaWeight = 0.0;              // m^2 of road the sample stands for
    double SegmentStation = 0.0;          // m from the start of its segment (the exhibition: of the whole loop)
    std::int32_t Section = 0;             // section index of the sample's segment
};
