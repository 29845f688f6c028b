/*
 * Guards the light's settings, so a refused value leaves the earlier one in place.
 */
#include "Engine/Scene/DirectionalLightComponent.h"

#include <algorithm>
#include <cmath>

UDirectionalLightComponent::UDirectionalLightComponent()
{
    Intensity = 10.0f;
}

void UDirectionalLightComponent::SetLightSourceAngle(float Degrees)
{
    if (std::isfinite(Degrees))
    {
        LightSourceAngle = std::clamp(Degrees, 0.0f, 180.0f);
    }
}

void UDirectionalLightComponent::SetContactShadowLength(float Length, bool bInWorldSpace)
{
    if (std::isfinite(Length) && Length >= 0.0f)
    {
        // Length and unit change together: a refused length keeps the old unit too.
        ContactShadowLength = Length;
        bContactShadowLengthInWorldSpace = bInWorldSpace;
    }
}
