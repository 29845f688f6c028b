/*
 * Filters the values a point light is given and converts its intensity to candela.
 */
#include "Engine/Scene/PointLightComponent.h"

#include <cmath>
#include <numbers>

namespace
{
void SetNonNegative(float& Field, float Value)
{
    // Negative, infinite and NaN values are ignored, leaving the field at its previous value.
    if (std::isfinite(Value) && Value >= 0.0f)
    {
        Field = Value;
    }
}
} // namespace

UPointLightComponent::UPointLightComponent()
{
    // Inherited from the base class, so it is assigned here: an initializer list cannot name it.
    Intensity = 8.0f;
}

void UPointLightComponent::SetAttenuationRadius(float Radius)
{
    SetNonNegative(AttenuationRadius, Radius);
}

void UPointLightComponent::SetSourceRadius(float Radius)
{
    SetNonNegative(SourceRadius, Radius);
}

void UPointLightComponent::SetSoftSourceRadius(float Radius)
{
    SetNonNegative(SoftSourceRadius, Radius);
}

void UPointLightComponent::SetSourceLength(float Length)
{
    SetNonNegative(SourceLength, Length);
}

void UPointLightComponent::SetLightFalloffExponent(float Exponent)
{
    SetNonNegative(LightFalloffExponent, Exponent);
}

float UPointLightComponent::GetIntensityInCandelas() const
{
    // For example, 1000 lumens / 12.566 gives about 79.6 candela.
    return IntensityUnits == ELightUnits::Lumens ? Intensity / (4.0f * std::numbers::pi_v<float>) : Intensity;
}
