/*
 * Starts the inherited Intensity at 1 for each new sky light.
 */
#include "Engine/Scene/SkyLightComponent.h"

USkyLightComponent::USkyLightComponent()
{
    Intensity = 1.0f;
}
