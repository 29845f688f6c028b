// A camera's view as the player controller projects through it.
#pragma once

#include "Engine/Core/Rotator.h"
#include "Engine/Core/Vector.h"

struct FMinimalViewInfo
{
    FVector Location = FVector::ZeroVector; // cm, world
    FRotator Rotation;                      // degrees; the view looks along its forward vector
    float FOV = 90.0f;                      // degrees, horizontal field of view, (0, 180)
};
