/*
 * Works out where the arm's end belongs and stores it as a socket relative to the arm. Each tick
 * takes the current transform, applies optional lag to origin and rotation, finds the desired end,
 * may shorten it with a sphere sweep, and then updates the attached children. The lagged origin
 * and rotation are kept from one update to the next, so lag depends on the update before it.
 */
#include "Engine/Scene/SpringArmComponent.h"

#include "Engine/Framework/Actor.h"
#include "Engine/Physics/WorldCollision.h"

#include <algorithm>
#include <cmath>

USpringArmComponent::USpringArmComponent()
{
    // Ticking after physics lets the sweep use the positions that this frame's simulation
    // produced.
    PrimaryComponentTick.bCanEverTick = true;
    PrimaryComponentTick.TickGroup = ETickingGroup::PostPhysics;
}

bool USpringArmComponent::DoesSocketExist(std::string_view Name) const
{
    return Name == SocketName;
}

FTransform USpringArmComponent::GetSocketTransform(std::string_view Name, ERelativeTransformSpace Space) const
{
    if (Name != SocketName)
    {
        return USceneComponent::GetSocketTransform(Name, Space);
    }
    // These values date from the last update, so a changed arm length shows only after the next
    // one.
    const FTransform Relative(RelativeSocketRotation, RelativeSocketLocation);
    switch (Space)
    {
    case ERelativeTransformSpace::Component:
        return Relative;
    case ERelativeTransformSpace::Actor:
        // The left transform applies first: socket to arm, then arm to actor.
        return Relative * USceneComponent::GetSocketTransform({}, ERelativeTransformSpace::Actor);
    case ERelativeTransformSpace::World:
    default:
        return Relative * GetComponentTransform();
    }
}

void USpringArmComponent::OnRegister()
{
    USceneComponent::OnRegister();
    // Forgetting the old state stops the arm from lagging in from where it was before it was
    // registered. This first update does not sweep either, so the end is the full-length one until
    // a tick.
    bHasPrevious = false;
    UpdateDesiredArmLocation(false, false, false, 0.0f);
}

void USpringArmComponent::TickComponent(float DeltaSeconds)
{
    USceneComponent::TickComponent(DeltaSeconds);
    UpdateDesiredArmLocation(bDoCollisionTest, bEnableCameraLag, bEnableCameraRotationLag, DeltaSeconds);
}

void USpringArmComponent::UpdateDesiredArmLocation(bool bDoTrace, bool bDoLocationLag, bool bDoRotationLag,
                                                   float DeltaSeconds)
{
    const FTransform& World = GetComponentTransform();
    FQuat DesiredRotation = World.GetRotation();
    // The sweep starts at the arm's true origin; lag only delays the point the arm's end is measured from.
    const FVector ArmOrigin = World.GetLocation() + TargetOffset;
    FVector LaggedOrigin = ArmOrigin;
    // Without an earlier update or a positive, finite time step there is nothing to ease from, and
    // the arm goes straight to its target.
    const bool bCanLag = bHasPrevious && std::isfinite(DeltaSeconds) && DeltaSeconds > 0.0f;
    if (bDoRotationLag && bCanLag)
    {
        // At speed 10 and a step of 0.02 s, 0.2 of the gap is closed. The clamp makes a long step
        // land on the target and not overshoot it.
        const double Alpha = std::clamp(static_cast<double>(DeltaSeconds) * CameraRotationLagSpeed, 0.0, 1.0);
        DesiredRotation = FQuat::Slerp(PreviousDesiredRotation, DesiredRotation, Alpha);
    }
    if (bDoLocationLag && bCanLag)
    {
        const double Alpha = std::clamp(static_cast<double>(DeltaSeconds) * CameraLagSpeed, 0.0, 1.0);
        LaggedOrigin = PreviousArmOrigin + (ArmOrigin - PreviousArmOrigin) * Alpha;
        // With a limit of 50 and a gap of 80, the lagged point is pulled to 50 from the true
        // origin.
        if (CameraLagMaxDistance > 0.0f && FVector::Dist(LaggedOrigin, ArmOrigin) > CameraLagMaxDistance)
        {
            LaggedOrigin = ArmOrigin + (LaggedOrigin - ArmOrigin).GetClampedToMaxSize(CameraLagMaxDistance);
        }
    }
    // Stored even when lag is off, so switching it on later starts from the current position
    // without a jump.
    PreviousArmOrigin = LaggedOrigin;
    PreviousDesiredRotation = DesiredRotation;
    bHasPrevious = true;

    // With no rotation, offset or lag, an origin at 0 and a length of 300 put the end at X = -300.
    const FVector DesiredEnd = LaggedOrigin - DesiredRotation.RotateVector(FVector::ForwardVector) * TargetArmLength +
                               DesiredRotation.RotateVector(SocketOffset);
    UnfixedCameraPosition = DesiredEnd;

    FVector ResultLocation = DesiredEnd;
    bool bHit = false;
    UWorld* WorldObject = GetWorld();
    if (bDoTrace && TargetArmLength != 0.0f && WorldObject != nullptr)
    {
        FCollisionQueryParams Params("SpringArm", false, GetOwner());
        FHitResult Hit;
        bHit = SweepSingleByChannel(WorldObject, Hit, ArmOrigin, DesiredEnd, FQuat::Identity, ProbeChannel,
                                    FCollisionShape::MakeSphere(ProbeSize), Params);
        // The hook is asked after a miss too, with the desired end as its hit location, so an
        // override can ease the arm back out.
        ResultLocation = BlendLocations(DesiredEnd, bHit ? Hit.Location : DesiredEnd, bHit, DeltaSeconds);
    }
    // Records the sweep's result, whatever location BlendLocations chose.
    bIsCameraFixed = bHit;

    // The socket in the arm's frame, so children attached to it follow through the normal transform update.
    RelativeSocketLocation = World.InverseTransformPosition(ResultLocation);
    RelativeSocketRotation = World.InverseTransformRotation(DesiredRotation);
    // The socket can move while the arm itself stays still, so the children are updated
    // explicitly.
    for (USceneComponent* Child : GetAttachChildren())
    {
        Child->UpdateComponentToWorld();
    }
}

FVector USpringArmComponent::BlendLocations(const FVector& DesiredArmLocation, const FVector& TraceHitLocation,
                                            bool bHitSomething, float DeltaSeconds)
{
    // Snaps in and out at once; the time step matters only to overrides.
    return bHitSomething ? TraceHitLocation : DesiredArmLocation;
}
