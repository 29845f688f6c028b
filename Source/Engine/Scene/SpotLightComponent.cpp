/*
 * Keeps the inner cone within the outer one whichever setter runs, and ignores non-finite angles.
 */
#include "Engine/Scene/SpotLightComponent.h"

#include <algorithm>
#include <cmath>

void USpotLightComponent::SetInnerConeAngle(float Degrees)
{
    if (std::isfinite(Degrees))
    {
        InnerConeAngle = std::clamp(Degrees, 0.0f, OuterConeAngle);
    }
}

void USpotLightComponent::SetOuterConeAngle(float Degrees)
{
    if (std::isfinite(Degrees))
    {
        OuterConeAngle = std::clamp(Degrees, 1.0f, 80.0f);
        // Narrowing the outer cone from 44 to 20 pulls an inner angle of 30 down to 20.
        InnerConeAngle = std::min(InnerConeAngle, OuterConeAngle);
    }
}
