// A boom that keeps its children (the camera, at the end socket) TargetArmLength behind its origin along its
// own -X axis. Each tick it sweeps a sphere of ProbeSize from the origin (its location plus TargetOffset) to the
// desired end through the world's collision on the game thread and asks BlendLocations where the end goes; with
// the collision test off (or no arm) the end is the desired end and the hook is not asked.
#pragma once

#include "Engine/Framework/SceneComponent.h"
#include "Engine/Physics/CollisionTypes.h"

class USpringArmComponent : public USceneComponent
{
    DROVANE_CLASS(USpringArmComponent, USceneComponent)

public:
    USpringArmComponent();

    static constexpr const char* SocketName = "SpringEndpoint";

    float TargetArmLength = 300.0f;             // cm, >= 0
    FVector SocketOffset = FVector::ZeroVector; // cm, in the arm's frame at the end
    FVector TargetOffset = FVector::ZeroVector; // cm, world frame, added to the origin
    float ProbeSize = 12.0f;                    // cm, radius of the swept sphere
    ECollisionChannel ProbeChannel = ECollisionChannel::Camera;
    bool bDoCollisionTest = true;
    bool bEnableCameraLag = false;
    bool bEnableCameraRotationLag = false;
    float CameraLagSpeed = 10.0f;         // 1/s: the share of the gap closed per second
    float CameraRotationLagSpeed = 10.0f; // 1/s
    float CameraLagMaxDistance = 0.0f;    // cm; 0 = unlimited

    bool DoesSocketExist(std::string_view Name) const override;
    FTransform GetSocketTransform(std::string_view Name,
                                  ERelativeTransformSpace Space = ERelativeTransformSpace::World) const override;

    // The end of the last update: whether the sweep hit, and the unswept end (world, cm).
    bool IsCollisionFixApplied() const { return bIsCameraFixed; }
    FVector GetUnfixedCameraPosition() const { return UnfixedCameraPosition; }

    void TickComponent(float DeltaSeconds) override;
    // Moves the end: origin and desired end from the current transform, the sweep when enabled, then the blend.
    void UpdateDesiredArmLocation(bool bDoTrace, bool bDoLocationLag, bool bDoRotationLag, float DeltaSeconds);

protected:
    // Where the end goes given the desired end, the sweep's stopping point and whether it hit (world, cm). The
    // plain arm takes the hit location when it hit, else the desired end.
    virtual FVector BlendLocations(const FVector& DesiredArmLocation, const FVector& TraceHitLocation,
                                   bool bHitSomething, float DeltaSeconds);

    void OnRegister() override;

private:
    FVector RelativeSocketLocation = FVector::ZeroVector; // arm frame
    FQuat RelativeSocketRotation = FQuat::Identity;
    FVector PreviousArmOrigin = FVector::ZeroVector;
    FQuat PreviousDesiredRotation = FQuat::Identity;
    bool bHasPrevious = false;
    bool bIsCameraFixed = false;
    FVector UnfixedCameraPosition = FVector::ZeroVector;
};
