// How one local fog volume of the weather should look this frame: the simulation fills these, the environment
// copies them onto its volume components, so the simulation runs without a scene.
#pragma once

#include "Engine/Core/Color.h"
#include "Engine/Core/Vector.h"

struct FKorvathFogVolumeLook
{
    FVector Location;                          // cm, world
    double Scale = 0.0;                        // uniform world scale; the radius is 500 cm times this
    float RadialExtinction = 0.0f;             // per 1000 cm, >= 0
    float HeightExtinction = 0.0f;             // per 1000 cm, >= 0
    FLinearColor Albedo = FLinearColor::White; // linear
    bool bVisible = false;
};
