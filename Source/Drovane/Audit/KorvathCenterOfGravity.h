// Where the vehicle's centre of gravity is in the world: the state's body-frame centre carried through the chassis
// body's transform.
#pragma once

#include "Drovane/Course/KorvathCourseVector.h"
#include "Drovane/Dynamics/Vehicle/KorvathVehicleState.h"

class AKorvathVehicle;

// m, world: the centre of State, a snapshot of Vehicle the caller already holds (one reading, one copy of the
// state); the body-frame centre itself when the vehicle has no root component.
FKorvathCourseVector GetCenterOfGravityWorldLocation(const AKorvathVehicle& Vehicle, const FKorvathVehicleState& State);
