// The properties every light shares: brightness, colour (set as sRGB, kept linear), temperature, shadows and
// volumetric scattering. What the renderer draws follows the component's visibility.
#pragma once

#include "Engine/Core/Color.h"
#include "Engine/Framework/SceneComponent.h"

enum class ELightComponentType : std::uint8_t
{
    Directional,
    Point,
    Spot,
    Sky,
};

class ULightComponent : public USceneComponent
{
    DROVANE_CLASS(ULightComponent, USceneComponent)

public:
    ULightComponent() = default;

    virtual ELightComponentType GetLightType() const = 0;

    // Brightness in the light's own unit (lux for a directional light, candela for a local light with candela
    // units, a scale for the sky light); a negative or non-finite value is refused.
    void SetIntensity(float NewIntensity);
    float GetIntensity() const { return Intensity; }
    // A linear colour, stored 8-bit: sRGB-encoded with bSRGB, else quantised as it is.
    void SetLightColor(const FLinearColor& NewColor, bool bSRGB = true);
    // An 8-bit sRGB colour; the renderer decodes it to linear light.
    void SetLightFColor(const FColor& NewColor) { LightColor = NewColor; }
    // The colour as given, 8-bit sRGB.
    FColor GetLightFColor() const { return LightColor; }
    // The colour in linear light, with the temperature's tint when it is in use.
    FLinearColor GetLinearLightColor() const;

    void SetTemperature(float Kelvin);
    float GetTemperature() const { return Temperature; }
    void SetUseTemperature(bool bUse) { bUseTemperature = bUse; }
    bool GetUseTemperature() const { return bUseTemperature; }

    void SetCastShadows(bool bCast) { bCastShadows = bCast; }
    bool GetCastShadows() const { return bCastShadows; }
    void SetVolumetricScatteringIntensity(float Value);
    float GetVolumetricScatteringIntensity() const { return VolumetricScatteringIntensity; }
    void SetCastVolumetricShadow(bool bCast) { bCastVolumetricShadow = bCast; }
    bool GetCastVolumetricShadow() const { return bCastVolumetricShadow; }
    void SetAffectsWorld(bool bAffects) { bAffectsWorld = bAffects; }
    bool GetAffectsWorld() const { return bAffectsWorld; }

    // The brightness in the renderer's internal unit: lux for a directional light, the sky light's scale, and
    // 10000 x candela for spot and point lights, so that 0.0001 of it is the illuminance in lux at 1 m.
    virtual float ComputeLightBrightness() const { return Intensity; }

    // Drawn: registered, visible, not hidden in game and affecting the world.
    bool IsLightShown() const;

    // The tint of black-body light at Kelvin (clamped to [1000, 15000]), linear, brightest channel 1.
    static FLinearColor ColorFromTemperature(float Kelvin);

protected:
    float Intensity = 3.1415926f;
    FColor LightColor = FColor::White;
    float Temperature = 6500.0f; // K
    bool bUseTemperature = false;
    bool bCastShadows = true;
    float VolumetricScatteringIntensity = 1.0f; // >= 0
    bool bCastVolumetricShadow = true;
    bool bAffectsWorld = true;
};
