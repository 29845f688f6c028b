// The wheel step: from one wheel's solved contact to tyre load, slip forces in the contact plane, the new
// wheel speed and the tyre's pressure, temperature and wear.
#pragma once

#include "Drovane/Dynamics/Vehicle/KorvathVehicleState.h"
#include "Drovane/Dynamics/WheelContact/KorvathWheelContactResult.h"
#include "Drovane/Shared/Records/KorvathVehicleConfiguration.h"

// What the substep knows of the wheel's motion, all world coordinates.
struct FKorvathWheelKinematics
{
    FKorvathCourseVector Center;              // m, wheel centre
    FKorvathCourseVector CenterVelocity;      // m/s
    FKorvathCourseVector AxleAngularVelocity; // rad/s, chassis rotation included
    FKorvathCourseVector Heading;             // unit, the steered wheel heading
    double DriveTorque = 0.0;                 // N m from the drive line
    double Handbrake = 0.0;                   // [0, 1]
};

// What the wheel passes on to the axle integration and the chassis.
struct FKorvathTireOutput
{
    FKorvathCourseVector Force;          // N, world: tyre force on the axle, load included
    FKorvathCourseVector Point;          // m, world: where it acts
    FKorvathCourseVector Moment;         // N m, world: contact moment
    FKorvathCourseVector ReactionTorque; // N m, world: the spin change's reaction on the chassis
    FKorvathCourseVector Longitudinal;   // unit, world: tyre frame in the contact plane
    FKorvathCourseVector Lateral;        // unit, world
};

// One wheel step of H seconds for wheel WheelIndex; writes that wheel's fields of State. Soft course ground
// (kinds 4 and 5) lets the tyre sink in only when bCourseGround: the test ground has no soil.
FKorvathTireOutput StepWheel(double H, const FKorvathVehicleConfiguration& Configuration, FKorvathVehicleState& State,
                             int WheelIndex, const FKorvathWheelContactResult& Contact,
                             const FKorvathWheelKinematics& Kinematics, bool bCourseGround);
