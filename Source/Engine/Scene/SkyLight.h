// The sky light placed in the world, with its component as the root.
#pragma once

#include "Engine/Framework/Actor.h"
#include "Engine/Scene/SkyLightComponent.h"

class ASkyLight : public AActor
{
    DROVANE_CLASS(ASkyLight, AActor)

public:
    ASkyLight();

    USkyLightComponent* GetLightComponent() const { return Component; }

private:
    USkyLightComponent* Component = nullptr;
};
