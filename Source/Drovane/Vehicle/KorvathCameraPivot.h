// The point the chase camera's arm hangs from: exactly at the vehicle's centre of mass each frame, turned only to
// the body's heading (never its pitch or roll), so that the chase view stays level whatever the body does.
#pragma once

#include "Engine/Framework/SceneComponent.h"

class UKorvathCameraPivot : public USceneComponent
{
    DROVANE_CLASS(UKorvathCameraPivot, USceneComponent)

public:
    UKorvathCameraPivot();

    // Snaps the pivot onto the vehicle: its centre of mass and the body's yaw.
    void ResetToVehicle();
    void TickComponent(float DeltaSeconds) override;

    double GetPivotYaw() const { return Yaw; } // degrees, [-180, 180]

private:
    // World cm: the vehicle's centre of mass, else the owner's root, else the origin.
    FVector GetTargetLocation() const;
    void ApplyPose();

    double Position[3] = {}; // m, world
    double Yaw = 0.0;        // degrees, kept within [-180, 180] by remainder with 360
};
