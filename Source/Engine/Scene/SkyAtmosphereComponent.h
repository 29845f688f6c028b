// The planet's atmosphere as seen from the ground: how much of a directional light's colour survives the air
// between the light and the scene, by the light's elevation.
#pragma once

#include "Engine/Core/Color.h"
#include "Engine/Framework/SceneComponent.h"

class UDirectionalLightComponent;

class USkyAtmosphereComponent : public USceneComponent
{
    DROVANE_CLASS(USkyAtmosphereComponent, USceneComponent)

public:
    USkyAtmosphereComponent() = default;

    // Extinction of a vertical path through the whole atmosphere, per channel (optical depth at the zenith).
    FLinearColor ZenithOpticalDepth{0.10f, 0.18f, 0.40f, 0.0f};

    // Linear transmittance, each channel in [0, 1], of light arriving from the direction opposite to LightDirection
    // (the way the light travels, unit): exp(-depth x air mass), the air mass growing towards the horizon; 0 for
    // a light from below the horizon's grazing band.
    FLinearColor GetTransmittance(const FVector& LightDirection) const;
    // The same for a directional light's forward vector.
    FLinearColor GetTransmittanceToLight(const UDirectionalLightComponent& Light) const;

    bool IsAtmosphereShown() const { return IsRegistered() && IsVisible() && !IsHiddenInGame(); }
};
