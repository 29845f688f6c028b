// A light from infinitely far away along the component's forward axis: the sun or the moon.
#pragma once

#include "Engine/Scene/LightComponent.h"

class UDirectionalLightComponent : public ULightComponent
{
    DROVANE_CLASS(UDirectionalLightComponent, ULightComponent)

public:
    UDirectionalLightComponent();

    ELightComponentType GetLightType() const override { return ELightComponentType::Directional; }

    // The sky atmosphere takes its sun (index 0) and moon (index 1) from the lights flagged here.
    void SetAtmosphereSunLight(bool bNewValue) { bAtmosphereSunLight = bNewValue; }
    bool IsUsedAsAtmosphereSunLight() const { return bAtmosphereSunLight; }
    void SetAtmosphereSunLightIndex(std::int32_t Index) { AtmosphereSunLightIndex = Index < 0 ? 0 : Index; }
    std::int32_t GetAtmosphereSunLightIndex() const { return AtmosphereSunLightIndex; }

    // Degrees, [0, 180]: the disc the light comes from, which softens its shadows.
    void SetLightSourceAngle(float Degrees);
    float GetLightSourceAngle() const { return LightSourceAngle; }
    // In screen fractions, or in world units (cm) with bInWorldSpace.
    void SetContactShadowLength(float Length, bool bInWorldSpace);
    float GetContactShadowLength() const { return ContactShadowLength; }
    bool IsContactShadowLengthInWorldSpace() const { return bContactShadowLengthInWorldSpace; }

    // The unit direction the light travels (the component's forward vector).
    FVector GetDirection() const { return GetForwardVector(); }

private:
    bool bAtmosphereSunLight = false;
    std::int32_t AtmosphereSunLightIndex = 0;
    float LightSourceAngle = 0.5357f;
    float ContactShadowLength = 0.0f;
    bool bContactShadowLengthInWorldSpace = false;
};
