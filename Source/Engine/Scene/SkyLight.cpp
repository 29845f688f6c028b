/*
 * Creates the light component during construction, then makes it the root.
 */
#include "Engine/Scene/SkyLight.h"

ASkyLight::ASkyLight()
{
    Component = CreateDefaultSubobject<USkyLightComponent>("SkyLightComponent");
    SetRootComponent(Component);
}
