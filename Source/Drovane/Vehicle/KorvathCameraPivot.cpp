/*
 * Follows the vehicle with a pose of its own, kept in metres and degrees and written to the
 * component at the end of each tick. ResetToVehicle sets which way along the body the view faces;
 * TickComponent then tracks the heading from there without turning end for end. A reset is
 * therefore needed when the view has to face the body's front again.
 */
#include "Drovane/Vehicle/KorvathCameraPivot.h"

#include "Drovane/Vehicle/KorvathVehicle.h"
#include "Engine/Framework/Actor.h"

#include <cmath>

UKorvathCameraPivot::UKorvathCameraPivot()
{
    PrimaryComponentTick.bCanEverTick = true;
    // Ticking after physics reads the body where this frame's step left it, so the camera does not
    // trail by a frame.
    PrimaryComponentTick.TickGroup = ETickingGroup::PostPhysics;
    // Absolute placement keeps the parent's pitch and roll from reaching the camera.
    SetUsingAbsoluteLocation(true);
    SetUsingAbsoluteRotation(true);
}

FVector UKorvathCameraPivot::GetTargetLocation() const
{
    const AActor* Owner = GetOwner();
    if (const AKorvathVehicle* Vehicle = Cast<AKorvathVehicle>(Owner))
    {
        return Vehicle->GetCenterOfMassLocation();
    }
    if (Owner != nullptr && Owner->GetRootComponent() != nullptr)
    {
        return Owner->GetRootComponent()->GetComponentLocation();
    }
    return FVector::ZeroVector;
}

void UKorvathCameraPivot::ApplyPose()
{
    SetWorldLocationAndRotation(FVector(Position[0] * 100.0, Position[1] * 100.0, Position[2] * 100.0),
                                FRotator(0.0, Yaw, 0.0).Quaternion());
}

void UKorvathCameraPivot::ResetToVehicle()
{
    const FVector Target = GetTargetLocation();
    Position[0] = Target.X / 100.0;
    Position[1] = Target.Y / 100.0;
    Position[2] = Target.Z / 100.0;
    const AActor* Owner = GetOwner();
    const USceneComponent* Root = Owner != nullptr ? Owner->GetRootComponent() : nullptr;
    // Takes the yaw directly, with no modulo 180, so this is where the front is told from the
    // back.
    Yaw = Root != nullptr ? std::remainder(Root->GetComponentRotation().Yaw, 360.0) : 0.0;
    ApplyPose();
}

void UKorvathCameraPivot::TickComponent(float DeltaSeconds)
{
    Super::TickComponent(DeltaSeconds);
    const AActor* Owner = GetOwner();
    const USceneComponent* Root = Owner != nullptr ? Owner->GetRootComponent() : nullptr;
    const FVector Forward = Root != nullptr ? Root->GetForwardVector() : FVector(1.0, 0.0, 0.0);
    // With the nose almost vertical, the horizontal part of Forward is too short to give a stable
    // heading, so the last yaw is kept.
    if (std::isfinite(Forward.X) && std::isfinite(Forward.Y) && std::isfinite(Forward.Z) &&
        std::hypot(Forward.X, Forward.Y) >= 0.02)
    {
        // The heading is taken modulo 180 degrees, nearest the current yaw: when the horizontal forward flips (the
        // body pitching through vertical) the view does not swing round.
        const double Heading = std::atan2(Forward.Y, Forward.X) * 180.0 / 3.14159265358979323846;
        // With Yaw 10 and Heading -170 the difference of -180 reduces to 0 and the yaw stays 10.
        // With Heading 30 it reduces to 20 and the yaw becomes 30.
        Yaw = std::remainder(std::remainder(Heading - Yaw, 180.0) + Yaw, 360.0);
    }
    const FVector Target = GetTargetLocation();
    // A non-finite target leaves the previous position in place, so one bad physics frame does not
    // throw the camera away.
    if (std::isfinite(Target.X) && std::isfinite(Target.Y) && std::isfinite(Target.Z) && std::isfinite(Yaw) &&
        std::isfinite(DeltaSeconds) && DeltaSeconds >= 0.0f)
    {
        Position[0] = Target.X / 100.0;
        Position[1] = Target.Y / 100.0;
        Position[2] = Target.Z / 100.0;
        Yaw = std::remainder(Yaw, 360.0);
    }
    ApplyPose();
}
