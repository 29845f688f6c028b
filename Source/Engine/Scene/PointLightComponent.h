// A light radiating from a point (or a small sphere or tube) out to its attenuation radius.
#pragma once

#include "Engine/Scene/LightComponent.h"

// What a local light's intensity is measured in.
enum class ELightUnits : std::uint8_t
{
    Unitless,
    Candelas,
    Lumens,
};

class UPointLightComponent : public ULightComponent
{
    DROVANE_CLASS(UPointLightComponent, ULightComponent)

public:
    UPointLightComponent();

    ELightComponentType GetLightType() const override { return ELightComponentType::Point; }

    // cm, >= 0; the light reaches no further.
    void SetAttenuationRadius(float Radius);
    float GetAttenuationRadius() const { return AttenuationRadius; }
    // cm, >= 0: the emitting sphere, its soft edge and the tube length.
    void SetSourceRadius(float Radius);
    float GetSourceRadius() const { return SourceRadius; }
    void SetSoftSourceRadius(float Radius);
    float GetSoftSourceRadius() const { return SoftSourceRadius; }
    void SetSourceLength(float Length);
    float GetSourceLength() const { return SourceLength; }

    // Physically based falloff (1 / d^2, windowed to the radius); off gives the exponent falloff.
    void SetUseInverseSquaredFalloff(bool bUse) { bUseInverseSquaredFalloff = bUse; }
    bool GetUseInverseSquaredFalloff() const { return bUseInverseSquaredFalloff; }
    void SetLightFalloffExponent(float Exponent);
    float GetLightFalloffExponent() const { return LightFalloffExponent; }
    void SetIntensityUnits(ELightUnits Units) { IntensityUnits = Units; }
    ELightUnits GetIntensityUnits() const { return IntensityUnits; }

    // The brightness in candela: lumens are spread over the full sphere (4 pi sr); a unitless intensity counts as
    // candela.
    float GetIntensityInCandelas() const;
    float ComputeLightBrightness() const override { return GetIntensityInCandelas() * 10000.0f; }

private:
    float AttenuationRadius = 1000.0f;
    float SourceRadius = 0.0f;
    float SoftSourceRadius = 0.0f;
    float SourceLength = 0.0f;
    bool bUseInverseSquaredFalloff = true;
    float LightFalloffExponent = 8.0f;
    ELightUnits IntensityUnits = ELightUnits::Candelas;
};
