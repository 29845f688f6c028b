// The height fog placed in the world, with its component as the root.
#pragma once

#include "Engine/Framework/Actor.h"
#include "Engine/Scene/ExponentialHeightFogComponent.h"

class AExponentialHeightFog : public AActor
{
    DROVANE_CLASS(AExponentialHeightFog, AActor)

public:
    AExponentialHeightFog();

    UExponentialHeightFogComponent* GetComponent() const { return Component; }

private:
    UExponentialHeightFogComponent* Component = nullptr;
};
