/*
 * Holds the state shared by all light types and derives from it the linear colour and the shown
 * state. Numeric setters drop non-finite input and keep the previous value. The temperature tint
 * is computed on each read, so changing the temperature leaves the stored colour alone.
 */
#include "Engine/Scene/LightComponent.h"

#include <algorithm>
#include <cmath>

void ULightComponent::SetIntensity(float NewIntensity)
{
    if (std::isfinite(NewIntensity) && NewIntensity >= 0.0f)
    {
        Intensity = NewIntensity;
    }
}

void ULightComponent::SetLightColor(const FLinearColor& NewColor, bool bSRGB)
{
    LightColor = NewColor.ToFColor(bSRGB);
}

FLinearColor ULightComponent::GetLinearLightColor() const
{
    FLinearColor Color(LightColor);
    if (bUseTemperature)
    {
        const FLinearColor Tint = ColorFromTemperature(Temperature);
        // The tint multiplies the light's own colour channel by channel; alpha passes through.
        Color = FLinearColor(Color.R * Tint.R, Color.G * Tint.G, Color.B * Tint.B, Color.A);
    }
    return Color;
}

void ULightComponent::SetTemperature(float Kelvin)
{
    if (std::isfinite(Kelvin))
    {
        Temperature = std::clamp(Kelvin, 1000.0f, 15000.0f);
    }
}

void ULightComponent::SetVolumetricScatteringIntensity(float Value)
{
    if (std::isfinite(Value) && Value >= 0.0f)
    {
        VolumetricScatteringIntensity = Value;
    }
}

bool ULightComponent::IsLightShown() const
{
    return IsRegistered() && IsVisible() && !IsHiddenInGame() && bAffectsWorld;
}

FLinearColor ULightComponent::ColorFromTemperature(float Kelvin)
{
    // A fit of the black-body locus in sRGB primaries (good to a few percent over 1000-15000 K).
    const double T = std::clamp(static_cast<double>(Kelvin), 1000.0, 15000.0) / 100.0;
    double R = 0.0;
    double G = 0.0;
    double B = 0.0;
    if (T <= 66.0)
    {
        R = 255.0;
        G = 99.4708025861 * std::log(T) - 161.1195681661;
        B = T <= 19.0 ? 0.0 : 138.5177312231 * std::log(T - 10.0) - 305.0447927307;
    }
    else
    {
        R = 329.698727446 * std::pow(T - 60.0, -0.1332047592);
        G = 288.1221695283 * std::pow(T - 60.0, -0.0755148492);
        B = 255.0;
    }
    const auto Decode = [](double Channel)
    { return static_cast<float>(FLinearColor::SrgbToLinear(std::clamp(Channel, 0.0, 255.0) / 255.0)); };
    FLinearColor Color(Decode(R), Decode(G), Decode(B), 1.0f);
    // Can't be zero: red is 255 in the first branch and blue is 255 in the second.
    const float Peak = std::max({Color.R, Color.G, Color.B});
    return FLinearColor(Color.R / Peak, Color.G / Peak, Color.B / Peak, 1.0f);
}
