// How far the four tyres reach along a direction: each tyre a disc of the configuration's radius and width on its
// wheel centre and spin axis, for the chassis pose given. The contact tests measure their gap to a wall with it.
#pragma once

#include "Drovane/Dynamics/Vehicle/KorvathChassisState.h"
#include "Drovane/Dynamics/Vehicle/KorvathVehicleState.h"
#include "Drovane/Shared/Records/KorvathVehicleConfiguration.h"

// The largest of the four tyres' reach along the unit Direction (m, a world coordinate along it).
double ComputeTyreEnvelopeReach(const FKorvathVehicleConfiguration& Configuration,
                                const FKorvathWheelState (&Wheels)[4], const FKorvathChassisState& Chassis,
                                const FKorvathCourseVector& Direction);

// The wheel's spin axis in the world: the cross product of its up and forward axes, normalised (length floored at
// 1e-12), turned by the chassis rotation.
FKorvathCourseVector GetWorldSpinAxis(const FKorvathWheelState& Wheel, const FKorvathChassisState& Chassis);
