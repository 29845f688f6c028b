// What crosses the model's boundary each physics step: the chassis kinematics in, the force and torque out.
#pragma once

#include "Drovane/Dynamics/Vehicle/KorvathMatrix3.h"

// World coordinates in metres; the rotation's rows are the body's forward, right and up axes.
struct FKorvathChassisState
{
    FKorvathCourseVector Position;        // m, chassis reference point (origin of body coordinates)
    FKorvathMatrix3 Rotation;             // rows: body forward, right, up in world coordinates
    FKorvathCourseVector LinearVelocity;  // m/s, velocity of the centre of mass
    FKorvathCourseVector AngularVelocity; // rad/s
};

struct FKorvathForceTorque
{
    FKorvathCourseVector Force;  // N, world
    FKorvathCourseVector Torque; // N m, world, about the centre of mass
};
