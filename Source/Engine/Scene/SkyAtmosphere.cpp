/*
 * Creates the atmosphere component during construction, then attaches the actor to it.
 */
#include "Engine/Scene/SkyAtmosphere.h"

ASkyAtmosphere::ASkyAtmosphere()
{
    Component = CreateDefaultSubobject<USkyAtmosphereComponent>("SkyAtmosphereComponent");
    SetRootComponent(Component);
}
