/*
 * Validates the fog volume's settings and derives its world radius. Refused input leaves the
 * previous value in place.
 */
#include "Engine/Scene/LocalFogVolumeComponent.h"

#include <algorithm>
#include <cmath>

namespace
{
void SetNonNegative(float& Field, float Value)
{
    if (std::isfinite(Value) && Value >= 0.0f)
    {
        Field = Value;
    }
}
} // namespace

void ULocalFogVolumeComponent::SetRadialFogExtinction(float Value)
{
    SetNonNegative(RadialFogExtinction, Value);
}

void ULocalFogVolumeComponent::SetHeightFogExtinction(float Value)
{
    SetNonNegative(HeightFogExtinction, Value);
}

void ULocalFogVolumeComponent::SetHeightFogFalloff(float Value)
{
    SetNonNegative(HeightFogFalloff, Value);
}

void ULocalFogVolumeComponent::SetHeightFogOffset(float Value)
{
    if (std::isfinite(Value))
    {
        HeightFogOffset = Value;
    }
}

void ULocalFogVolumeComponent::SetFogPhaseG(float Value)
{
    if (std::isfinite(Value))
    {
        // Out-of-range values are clamped here, not refused as a negative extinction is: 1.5
        // becomes 0.99.
        FogPhaseG = std::clamp(Value, -0.99f, 0.99f);
    }
}

double ULocalFogVolumeComponent::GetWorldRadius() const
{
    // Uses the largest absolute scale, so a scale of (1, -3, 2) gives 1500 cm.
    return UnitRadius * GetComponentScale().GetAbsMax();
}
