/*
 * Creates the light component during construction and makes it the actor's root.
 */
#include "Engine/Scene/DirectionalLight.h"

ADirectionalLight::ADirectionalLight()
{
    Component = CreateDefaultSubobject<UDirectionalLightComponent>("DirectionalLightComponent");
    SetRootComponent(Component);
}
