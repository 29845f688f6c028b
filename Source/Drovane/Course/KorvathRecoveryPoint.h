// The named places of each course where a vehicle can be put back on the road: one per section, plus the
// exhibition's underpasses and the obstacle course's two jump ends. Built once per process on first use.
#pragma once

#include "Drovane/Course/KorvathCourseLayout.h"

#include <vector>

struct FKorvathRecoveryPoint
{
    double X = 0.0;             // m
    double Y = 0.0;             // m
    double Z = 0.0;             // m, road height
    double YawDegrees = 0.0;    // heading of the road there, atan2 of the tangent in degrees
    const char* Name = nullptr; // static UTF-8 place name, valid for the life of the process
};

// Exhibition points for kind 0, obstacle-course points for kind 2, basic-test points for every other kind.
const std::vector<FKorvathRecoveryPoint>& GetCourseRecoveryPoints(const FKorvathCourseLayout& Layout);

std::vector<FKorvathRecoveryPoint> BuildExhibitionRecoveryPoints();
std::vector<FKorvathRecoveryPoint> BuildBasicTestRecoveryPoints();
std::vector<FKorvathRecoveryPoint> BuildObstacleCourseRecoveryPoints();
