// The rock an automatic-roll self-test puts in the path of a coasting run over rocks: a faceted scenery rock on the
// ground inside a blocking collision box, registered with the environment as one of its practice rocks, so that the
// environment's obstacle boxes hold it.
#pragma once

#include "Engine/Core/Vector.h"

class AKorvathEnvironment;
class AKorvathVehicle;
class UBoxComponent;

// HalfExtent (cm) of the rock's box, which stands on the ground at Base (world cm) turned by YawDegrees. Null when
// the world or the box could not be made. The box joins the vehicle's fixtures; the rock joins Environment's
// practice rocks when there is an environment.
UBoxComponent* SpawnAutoRollTestRock(AKorvathVehicle& Vehicle, AKorvathEnvironment* Environment, const FVector& Base,
                                     const FVector& HalfExtent, double YawDegrees);
