// Where the vehicle's centre of gravity is in the world: the state's body-frame centre carried through the chassis
// body's transform.
#pragma once

#include "Drovane/Course/KorvathCourseVector.h"

class AKorvathVehicle;

// m, world; the body-frame centre itself when the vehicle has no root component.
FKorvathCourseVector GetCenterOfGravityWorldLocation(const AKorvathVehicle& Vehicle);
