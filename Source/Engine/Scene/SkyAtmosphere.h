// The sky atmosphere placed in the world, with its component as the root.
#pragma once

#include "Engine/Framework/Actor.h"
#include "Engine/Scene/SkyAtmosphereComponent.h"

class ASkyAtmosphere : public AActor
{
    DROVANE_CLASS(ASkyAtmosphere, AActor)

public:
    ASkyAtmosphere();

    USkyAtmosphereComponent* GetComponent() const { return Component; }

private:
    USkyAtmosphereComponent* Component = nullptr;
};
