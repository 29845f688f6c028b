// The two solid axles as two-degree-of-freedom bodies (heave and roll) under tyre forces, springs, dampers,
// anti-roll bars, travel stops, gravity and the moving chassis, and what they pass on to the chassis.
#pragma once

#include "Drovane/Dynamics/Vehicle/KorvathAxleLinkage.h"
#include "Drovane/Dynamics/Vehicle/KorvathChassisState.h"
#include "Drovane/Dynamics/Vehicle/KorvathTireForces.h"
#include "Drovane/Dynamics/Vehicle/KorvathVehicleState.h"
#include "Drovane/Shared/Records/KorvathVehicleConfiguration.h"

// Linkage poses that one model step shares between its substeps, so that each pose is solved once.
struct FKorvathAxlePoses
{
    FKorvathAxleLinkage Rest[2];    // at zero heave and roll: where the springs are free
    FKorvathAxleLinkage Current[2]; // at the axles' present heave and roll
};

// Solves both kinds of pose for the axles of State.
FKorvathAxlePoses SolveAxlePoses(const FKorvathVehicleConfiguration& Configuration, const FKorvathVehicleState& State);

// Advances both axles by H seconds and adds their load on the chassis to Output. CenterOfMass is the
// chassis centre of mass in world coordinates; the accelerations are the filtered chassis ones (world).
// Poses must hold the poses of the axles' present state; it is left holding those of their new state.
void IntegrateAxles(double H, const FKorvathVehicleConfiguration& Configuration, FKorvathVehicleState& State,
                    FKorvathAxlePoses& Poses, const FKorvathChassisState& Chassis, const FKorvathTireOutput (&Tires)[4],
                    const FKorvathCourseVector& CenterOfMass, const FKorvathCourseVector& LinearAcceleration,
                    const FKorvathCourseVector& AngularAcceleration, FKorvathForceTorque& Output);
