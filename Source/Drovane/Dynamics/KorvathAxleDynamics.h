// The two solid axles as two-degree-of-freedom bodies (heave and roll) under tyre forces, springs, dampers,
// anti-roll bars, travel stops, gravity and the moving chassis, and what they pass on to the chassis.
#pragma once

#include "Drovane/Dynamics/KorvathChassisState.h"
#include "Drovane/Dynamics/KorvathTireForces.h"
#include "Drovane/Dynamics/KorvathVehicleState.h"
#include "Drovane/Shared/Records/KorvathVehicleConfiguration.h"

// Advances both axles by H seconds and adds their load on the chassis to Output. CenterOfMass is the
// chassis centre of mass in world coordinates; the accelerations are the filtered chassis ones (world).
void IntegrateAxles(double H, const FKorvathVehicleConfiguration& Configuration, FKorvathVehicleState& State,
                    const FKorvathChassisState& Chassis, const FKorvathTireOutput (&Tires)[4],
                    const FKorvathCourseVector& CenterOfMass, const FKorvathCourseVector& LinearAcceleration,
                    const FKorvathCourseVector& AngularAcceleration, FKorvathForceTorque& Output);
