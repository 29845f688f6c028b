// Fog whose density falls off exponentially with height above the component, with an optional second layer and
// the volumetric settings the local fog volumes are drawn with.
#pragma once

#include "Engine/Core/Color.h"
#include "Engine/Framework/SceneComponent.h"

// One exponential layer: density at the layer's height, falloff per height and the height offset.
struct FExponentialHeightFogData
{
    float FogDensity = 0.0f;       // [0, 10]: extinction per 1000 cm at the layer's height
    float FogHeightFalloff = 0.2f; // [0.001, 4]: per 1000 cm of height
    float FogHeightOffset = 0.0f;  // cm, relative to the component
};

class UExponentialHeightFogComponent : public USceneComponent
{
    DROVANE_CLASS(UExponentialHeightFogComponent, USceneComponent)

public:
    UExponentialHeightFogComponent();

    // Each setter clamps to its range; a non-finite value is refused.
    void SetFogDensity(float Value);
    float GetFogDensity() const { return FogDensity; }
    void SetFogHeightFalloff(float Value);
    float GetFogHeightFalloff() const { return FogHeightFalloff; }
    void SetSecondFogData(const FExponentialHeightFogData& Data);
    const FExponentialHeightFogData& GetSecondFogData() const { return SecondFogData; }
    void SetFogMaxOpacity(float Value); // [0, 1]
    float GetFogMaxOpacity() const { return FogMaxOpacity; }
    void SetStartDistance(float Value); // cm, >= 0
    float GetStartDistance() const { return StartDistance; }
    void SetFogCutoffDistance(float Value); // cm, >= 0; 0 = none
    float GetFogCutoffDistance() const { return FogCutoffDistance; }
    void SetFogInscatteringColor(const FLinearColor& Value) { FogInscatteringColor = Value; }
    const FLinearColor& GetFogInscatteringColor() const { return FogInscatteringColor; }

    void SetVolumetricFog(bool bEnabled) { bEnableVolumetricFog = bEnabled; }
    bool IsVolumetricFogEnabled() const { return bEnableVolumetricFog; }
    void SetVolumetricFogScatteringDistribution(float Value); // [-0.9, 0.9]
    float GetVolumetricFogScatteringDistribution() const { return VolumetricFogScatteringDistribution; }
    // The albedo is given 8-bit (sRGB as an editor picks it).
    void SetVolumetricFogAlbedo(const FColor& Value) { VolumetricFogAlbedo = Value; }
    const FColor& GetVolumetricFogAlbedo() const { return VolumetricFogAlbedo; }
    void SetVolumetricFogEmissive(const FLinearColor& Value) { VolumetricFogEmissive = Value; }
    const FLinearColor& GetVolumetricFogEmissive() const { return VolumetricFogEmissive; }
    void SetVolumetricFogExtinctionScale(float Value); // [0.1, 10]
    float GetVolumetricFogExtinctionScale() const { return VolumetricFogExtinctionScale; }
    void SetVolumetricFogDistance(float Value); // cm, >= 0: how far the volumetric grid reaches
    float GetVolumetricFogDistance() const { return VolumetricFogDistance; }
    void SetVolumetricFogStartDistance(float Value); // cm, >= 0
    float GetVolumetricFogStartDistance() const { return VolumetricFogStartDistance; }
    void SetVolumetricFogNearFadeInDistance(float Value); // cm, >= 0
    float GetVolumetricFogNearFadeInDistance() const { return VolumetricFogNearFadeInDistance; }

    // Shown: registered and visible (the fog has no hidden-in-game state of its own).
    bool IsFogShown() const { return IsRegistered() && IsVisible() && !IsHiddenInGame(); }

private:
    float FogDensity = 0.02f;
    float FogHeightFalloff = 0.2f;
    FExponentialHeightFogData SecondFogData;
    float FogMaxOpacity = 1.0f;
    float StartDistance = 0.0f;
    float FogCutoffDistance = 0.0f;
    FLinearColor FogInscatteringColor{0.447f, 0.638f, 1.0f, 1.0f};
    bool bEnableVolumetricFog = false;
    float VolumetricFogScatteringDistribution = 0.2f;
    FColor VolumetricFogAlbedo = FColor::White;
    FLinearColor VolumetricFogEmissive = FLinearColor::Black;
    float VolumetricFogExtinctionScale = 1.0f;
    float VolumetricFogDistance = 6000.0f;
    float VolumetricFogStartDistance = 0.0f;
    float VolumetricFogNearFadeInDistance = 0.0f;
};
