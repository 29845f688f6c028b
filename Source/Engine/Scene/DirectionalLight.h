// A directional light placed in the world; its component is the root, so the actor's rotation aims the light.
#pragma once

#include "Engine/Framework/Actor.h"
#include "Engine/Scene/DirectionalLightComponent.h"

class ADirectionalLight : public AActor
{
    DROVANE_CLASS(ADirectionalLight, AActor)

public:
    ADirectionalLight();

    UDirectionalLightComponent* GetLightComponent() const { return Component; }

private:
    UDirectionalLightComponent* Component = nullptr;
};
