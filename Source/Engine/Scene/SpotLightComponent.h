// A point light limited to a cone around the component's forward axis.
#pragma once

#include "Engine/Scene/PointLightComponent.h"

class USpotLightComponent : public UPointLightComponent
{
    DROVANE_CLASS(USpotLightComponent, UPointLightComponent)

public:
    USpotLightComponent() = default;

    ELightComponentType GetLightType() const override { return ELightComponentType::Spot; }

    // Half angles in degrees: full brightness inside the inner cone, fading to none at the outer one. The outer
    // is clamped to [1, 80] and the inner to [0, outer].
    void SetInnerConeAngle(float Degrees);
    void SetOuterConeAngle(float Degrees);
    float GetInnerConeAngle() const { return InnerConeAngle; }
    float GetOuterConeAngle() const { return OuterConeAngle; }

private:
    float InnerConeAngle = 0.0f;
    float OuterConeAngle = 44.0f;
};
