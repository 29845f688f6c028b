#include "Engine/Scene/SkyAtmosphereComponent.h"

#include "Engine/Scene/DirectionalLightComponent.h"

#include <algorithm>
#include <cmath>
#include <numbers>

FLinearColor USkyAtmosphereComponent::GetTransmittance(const FVector& LightDirection) const
{
    const FVector ToLight = -LightDirection.GetSafeNormal();
    const double ElevationDegrees = std::asin(std::clamp(ToLight.Z, -1.0, 1.0)) * 180.0 / std::numbers::pi;
    // The relative air mass of a path at that elevation (Kasten and Young's fit, valid down to the horizon); the
    // light fades out over the first few degrees below it.
    if (ElevationDegrees <= -6.0)
    {
        return FLinearColor(0.0f, 0.0f, 0.0f, 1.0f);
    }
    const double Clamped = std::max(ElevationDegrees, 0.0);
    const double AirMass =
        1.0 / (std::sin(Clamped * std::numbers::pi / 180.0) + 0.50572 * std::pow(Clamped + 6.07995, -1.6364));
    const double BelowFade = ElevationDegrees < 0.0 ? (ElevationDegrees + 6.0) / 6.0 : 1.0;
    const auto Channel = [&](float Depth)
    { return static_cast<float>(BelowFade * std::exp(-static_cast<double>(Depth) * AirMass)); };
    return FLinearColor(Channel(ZenithOpticalDepth.R), Channel(ZenithOpticalDepth.G), Channel(ZenithOpticalDepth.B),
                        1.0f);
}

FLinearColor USkyAtmosphereComponent::GetTransmittanceToLight(const UDirectionalLightComponent& Light) const
{
    return GetTransmittance(Light.GetDirection());
}
