// A volume of post-process settings; an unbound one applies everywhere. The renderer uses the exposure and
// bloom of the highest-priority enabled volume; the rest is kept for the code that reads it back.
#pragma once

#include "Engine/Framework/Actor.h"
#include "Engine/Scene/PostProcessSettings.h"

class APostProcessVolume : public AActor
{
    DROVANE_CLASS(APostProcessVolume, AActor)

public:
    APostProcessVolume();

    FPostProcessSettings Settings;
    bool bUnbound = false;
    bool bEnabled = true;
    float Priority = 0.0f;
    float BlendWeight = 1.0f; // [0, 1]
};
