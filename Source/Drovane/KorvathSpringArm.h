// The chase camera's arm with the vehicle's collision blend: the fraction of the arm in use and whether it is
// tracking a blend. The blend rule itself is not built yet; the engine arm's own collision test applies.
#pragma once

#include "Engine/Scene/SpringArmComponent.h"

class UKorvathSpringArm : public USpringArmComponent
{
    DROVANE_CLASS(UKorvathSpringArm, USpringArmComponent)

public:
    float CollisionBlendFraction = 1.0f;  // [0, 1] of TargetArmLength in use
    bool bBlendTracking = false;          // a collision blend is in progress
    bool bCollisionBlendSmoothing = true; // off: the engine arm's own result is used as it is
};
