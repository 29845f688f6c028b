// What the obstacle-course trials read of the vehicle's chassis body in one go: where it is and which way its axes
// point, in the course's metres.
#pragma once

#include "Drovane/Course/KorvathCourseVector.h"

class AKorvathVehicle;

struct FKorvathVehicleRootPose
{
    FKorvathCourseVector Location;         // m, world
    FKorvathCourseVector Forward{1, 0, 0}; // unit, world
    FKorvathCourseVector Right{0, 1, 0};   // unit, world
    FKorvathCourseVector Up{0, 0, 1};      // unit, world
    double YawDegrees = 0.0;               // degrees, the root's rotation yaw
};

// The root component's pose; without one the zero location and the engine's default axes.
FKorvathVehicleRootPose ReadVehicleRootPose(const AKorvathVehicle& Vehicle);
