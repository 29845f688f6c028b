/*
 * Passes the numeric fog settings through one helper that refuses non-finite input and pulls the
 * rest into the field's range.
 */
#include "Engine/Scene/ExponentialHeightFogComponent.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Writes through the reference only for a finite Value, so NaN or infinity leaves the field as it
// was. The check comes first because a clamp does not stop NaN.
void SetClamped(float& Field, float Value, float Min, float Max)
{
    if (std::isfinite(Value))
    {
        Field = std::clamp(Value, Min, Max);
    }
}
// The largest finite float: as a limit it lets any finite value through.
constexpr float Unbounded = std::numeric_limits<float>::max();
} // namespace

UExponentialHeightFogComponent::UExponentialHeightFogComponent() = default;

void UExponentialHeightFogComponent::SetFogDensity(float Value)
{
    SetClamped(FogDensity, Value, 0.0f, 10.0f);
}

void UExponentialHeightFogComponent::SetFogHeightFalloff(float Value)
{
    // The floor stays above zero, so passing 0 stores 0.001.
    SetClamped(FogHeightFalloff, Value, 0.001f, 4.0f);
}

// Fields are judged one by one: a NaN density keeps the old density while a valid falloff beside
// it is still stored.
void UExponentialHeightFogComponent::SetSecondFogData(const FExponentialHeightFogData& Data)
{
    SetClamped(SecondFogData.FogDensity, Data.FogDensity, 0.0f, 10.0f);
    SetClamped(SecondFogData.FogHeightFalloff, Data.FogHeightFalloff, 0.001f, 4.0f);
    SetClamped(SecondFogData.FogHeightOffset, Data.FogHeightOffset, -Unbounded, Unbounded);
}

void UExponentialHeightFogComponent::SetFogMaxOpacity(float Value)
{
    SetClamped(FogMaxOpacity, Value, 0.0f, 1.0f);
}

void UExponentialHeightFogComponent::SetStartDistance(float Value)
{
    SetClamped(StartDistance, Value, 0.0f, Unbounded);
}

void UExponentialHeightFogComponent::SetFogCutoffDistance(float Value)
{
    SetClamped(FogCutoffDistance, Value, 0.0f, Unbounded);
}

void UExponentialHeightFogComponent::SetVolumetricFogScatteringDistribution(float Value)
{
    SetClamped(VolumetricFogScatteringDistribution, Value, -0.9f, 0.9f);
}

void UExponentialHeightFogComponent::SetVolumetricFogExtinctionScale(float Value)
{
    SetClamped(VolumetricFogExtinctionScale, Value, 0.1f, 10.0f);
}

void UExponentialHeightFogComponent::SetVolumetricFogDistance(float Value)
{
    SetClamped(VolumetricFogDistance, Value, 0.0f, Unbounded);
}

void UExponentialHeightFogComponent::SetVolumetricFogStartDistance(float Value)
{
    SetClamped(VolumetricFogStartDistance, Value, 0.0f, Unbounded);
}

void UExponentialHeightFogComponent::SetVolumetricFogNearFadeInDistance(float Value)
{
    SetClamped(VolumetricFogNearFadeInDistance, Value, 0.0f, Unbounded);
}
