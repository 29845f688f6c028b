// A camera: while active it is the view of the actor that owns it (the player's view target), with its
// horizontal field of view.
#pragma once

#include "Engine/Framework/SceneComponent.h"

class UCameraComponent : public USceneComponent
{
    DROVANE_CLASS(UCameraComponent, USceneComponent)

public:
    UCameraComponent() = default;

    // Degrees, clamped to [5, 170]; a non-finite value is refused.
    void SetFieldOfView(float Degrees);
    float GetFieldOfView() const { return FieldOfView; }
    // Width over height; used by the renderer only with bConstrainAspectRatio (else the viewport's shape rules).
    void SetAspectRatio(float Ratio);
    float GetAspectRatio() const { return AspectRatio; }
    bool bConstrainAspectRatio = false;

    bool GetCameraView(FMinimalViewInfo& OutView) const override;

private:
    float FieldOfView = 90.0f;
    float AspectRatio = 16.0f / 9.0f;
};
