/*
 * Creates the fog component during construction and makes it the root.
 */
#include "Engine/Scene/ExponentialHeightFog.h"

AExponentialHeightFog::AExponentialHeightFog()
{
    Component = CreateDefaultSubobject<UExponentialHeightFogComponent>("ExponentialHeightFogComponent");
    SetRootComponent(Component);
}
