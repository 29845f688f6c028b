/*
 * Places components in a tree and keeps each one's cached world transform in step with its stored
 * relative values. The relative setters write location, rotation and scale, and
 * UpdateComponentToWorld then combines them with the parent's socket frame and recurses into the
 * children. The world setters work backwards: they turn a wanted world value into a relative one
 * and let the same update rebuild the cache. Parent and child hold raw pointers to each other, so
 * both sides of a link must change together.
 */
#include "Engine/Framework/SceneComponent.h"

#include "Engine/Core/Quat.h"
#include "Engine/Framework/Actor.h"

#include <algorithm>

namespace
{
// A parent axis scaled to zero has no inverse, so the quotient is given as 0 instead of infinity
// or NaN: 6 / 2 gives 3, 6 / 0 gives 0.
double SafeDivide(double Value, double By)
{
    return By != 0.0 ? Value / By : 0.0;
}
} // namespace

USceneComponent::USceneComponent() = default;

FTransform USceneComponent::GetRelativeTransform() const
{
    return FTransform(RelativeRotation, RelativeLocation, RelativeScale3D);
}

void USceneComponent::SetRelativeLocation(const FVector& Location, bool bSweep, ETeleportType Teleport)
{
    RelativeLocation = Location;
    UpdateComponentToWorld(Teleport);
}

void USceneComponent::SetRelativeRotation(const FRotator& Rotation, bool bSweep, ETeleportType Teleport)
{
    RelativeRotation = Rotation;
    UpdateComponentToWorld(Teleport);
}

void USceneComponent::SetRelativeRotation(const FQuat& Rotation, bool bSweep, ETeleportType Teleport)
{
    SetRelativeRotation(Rotation.Rotator(), bSweep, Teleport);
}

void USceneComponent::SetRelativeLocationAndRotation(const FVector& Location, const FRotator& Rotation, bool bSweep,
                                                     ETeleportType Teleport)
{
    // Both parts are stored before the single update, so the subtree is recomputed once and
    // OnUpdateTransform does not see the new location with the old rotation.
    RelativeLocation = Location;
    RelativeRotation = Rotation;
    UpdateComponentToWorld(Teleport);
}

void USceneComponent::SetRelativeScale3D(const FVector& Scale)
{
    RelativeScale3D = Scale;
    UpdateComponentToWorld();
}

void USceneComponent::SetRelativeTransform(const FTransform& Transform, bool bSweep, ETeleportType Teleport)
{
    RelativeLocation = Transform.GetLocation();
    RelativeRotation = Transform.Rotator();
    RelativeScale3D = Transform.GetScale3D();
    UpdateComponentToWorld(Teleport);
}

void USceneComponent::AddRelativeLocation(const FVector& Delta)
{
    SetRelativeLocation(RelativeLocation + Delta);
}

void USceneComponent::AddRelativeRotation(const FRotator& Delta)
{
    SetRelativeRotation(RelativeRotation + Delta);
}

FVector USceneComponent::GetForwardVector() const
{
    return ComponentToWorld.GetRotation().GetAxisX();
}

FVector USceneComponent::GetRightVector() const
{
    return ComponentToWorld.GetRotation().GetAxisY();
}

FVector USceneComponent::GetUpVector() const
{
    return ComponentToWorld.GetRotation().GetAxisZ();
}

// The lookup goes through the virtual GetSocketTransform, so a derived class that has sockets can
// supply the frame.
FTransform USceneComponent::GetParentFrame() const
{
    return AttachParent != nullptr ? AttachParent->GetSocketTransform(AttachSocketName) : FTransform::Identity;
}

// Rotation and scale are passed back exactly as cached, so SetWorldTransform finds them equal and
// leaves their relative values untouched.
void USceneComponent::SetWorldLocation(const FVector& Location, bool bSweep, ETeleportType Teleport)
{
    SetWorldTransform(FTransform(ComponentToWorld.GetRotation(), Location, ComponentToWorld.GetScale3D()), bSweep,
                      Teleport);
}

void USceneComponent::SetWorldRotation(const FRotator& Rotation, bool bSweep, ETeleportType Teleport)
{
    SetWorldRotation(Rotation.Quaternion(), bSweep, Teleport);
}

void USceneComponent::SetWorldRotation(const FQuat& Rotation, bool bSweep, ETeleportType Teleport)
{
    SetWorldTransform(FTransform(Rotation, ComponentToWorld.GetLocation(), ComponentToWorld.GetScale3D()), bSweep,
                      Teleport);
}

void USceneComponent::SetWorldLocationAndRotation(const FVector& Location, const FQuat& Rotation, bool bSweep,
                                                  ETeleportType Teleport)
{
    SetWorldTransform(FTransform(Rotation, Location, ComponentToWorld.GetScale3D()), bSweep, Teleport);
}

void USceneComponent::SetWorldScale3D(const FVector& Scale)
{
    SetWorldTransform(FTransform(ComponentToWorld.GetRotation(), ComponentToWorld.GetLocation(), Scale));
}

// Solves for the relative values that produce Transform under the current parent. Without a
// parent, or for a part flagged absolute, the world value is stored directly. The comparisons are
// made against ComponentToWorld, so the cache has to be current.
void USceneComponent::SetWorldTransform(const FTransform& Transform, bool bSweep, ETeleportType Teleport)
{
    const bool bHasParent = AttachParent != nullptr;
    const FTransform Parent = GetParentFrame();
    // Only the parts the caller changes are recomputed, so an unchanged rotation keeps its exact rotator.
    if (!(Transform.GetLocation() == ComponentToWorld.GetLocation()))
    {
        RelativeLocation = !bHasParent || bAbsoluteLocation ? Transform.GetLocation()
                                                            : Parent.InverseTransformPosition(Transform.GetLocation());
    }
    const FQuat& NewRotation = Transform.GetRotation();
    const FQuat& OldRotation = ComponentToWorld.GetRotation();
    if (NewRotation.X != OldRotation.X || NewRotation.Y != OldRotation.Y || NewRotation.Z != OldRotation.Z ||
        NewRotation.W != OldRotation.W)
    {
        // The update gives world = parent * relative for rotations, so the parent's inverse goes
        // on the left. Under a parent yawed by 90 degrees, a world yaw of 120 becomes a relative
        // yaw of 30.
        RelativeRotation = !bHasParent || bAbsoluteRotation ? NewRotation.Rotator()
                                                            : (Parent.GetRotation().Inverse() * NewRotation).Rotator();
    }
    if (!(Transform.GetScale3D() == ComponentToWorld.GetScale3D()))
    {
        const FVector& Scale = Transform.GetScale3D();
        const FVector& ParentScale = Parent.GetScale3D();
        RelativeScale3D = !bHasParent || bAbsoluteScale
                              ? Scale
                              : FVector(SafeDivide(Scale.X, ParentScale.X), SafeDivide(Scale.Y, ParentScale.Y),
                                        SafeDivide(Scale.Z, ParentScale.Z));
    }
    UpdateComponentToWorld(Teleport);
}

// Only the reading of RelativeLocation changes, not its value, so an attached component can jump:
// (6,0,0) under an unrotated, unscaled parent at (4,0,0) goes from world (10,0,0) to (6,0,0).
// Without a parent the flag does not affect the result.
void USceneComponent::SetUsingAbsoluteLocation(bool bAbsolute)
{
    bAbsoluteLocation = bAbsolute;
    UpdateComponentToWorld();
}

void USceneComponent::SetUsingAbsoluteRotation(bool bAbsolute)
{
    bAbsoluteRotation = bAbsolute;
    UpdateComponentToWorld();
}

void USceneComponent::SetUsingAbsoluteScale(bool bAbsolute)
{
    bAbsoluteScale = bAbsolute;
    UpdateComponentToWorld();
}

void USceneComponent::SetupAttachment(USceneComponent* Parent, std::string_view SocketName)
{
    // Refusing itself and its own descendants keeps the tree free of cycles; a cycle would make
    // UpdateComponentToWorld recurse without end. The check comes before DetachRaw, so a refused
    // call leaves the present attachment alone.
    if (Parent == nullptr || Parent == this || Parent->IsAttachedTo(this))
    {
        return;
    }
    DetachRaw();
    AttachParent = Parent;
    AttachSocketName = std::string(SocketName);
    Parent->AttachChildren.push_back(this);
    UpdateComponentToWorld();
}

// Relinks first, then treats each part by its own rule: KeepRelative leaves the stored value,
// KeepWorld solves for the old world value, SnapToTarget resets to no offset, no rotation or unit
// scale. The old link goes before the new one is made, so re-attaching to the same parent does not
// list this component twice.
bool USceneComponent::AttachToComponent(USceneComponent* Parent, const FAttachmentTransformRules& Rules,
                                        std::string_view SocketName)
{
    if (Parent == nullptr || Parent == this || Parent->IsAttachedTo(this))
    {
        return false;
    }
    const FTransform OldWorld = ComponentToWorld;
    DetachRaw();
    AttachParent = Parent;
    AttachSocketName = std::string(SocketName);
    Parent->AttachChildren.push_back(this);

    // Read after relinking, because GetParentFrame uses the new AttachParent and AttachSocketName.
    const FTransform NewParent = GetParentFrame();
    switch (Rules.LocationRule)
    {
    case EAttachmentRule::KeepRelative:
        break;
    case EAttachmentRule::KeepWorld:
        RelativeLocation =
            bAbsoluteLocation ? OldWorld.GetLocation() : NewParent.InverseTransformPosition(OldWorld.GetLocation());
        break;
    case EAttachmentRule::SnapToTarget:
        RelativeLocation = FVector::ZeroVector;
        break;
    }
    switch (Rules.RotationRule)
    {
    case EAttachmentRule::KeepRelative:
        break;
    case EAttachmentRule::KeepWorld:
        RelativeRotation = bAbsoluteRotation ? OldWorld.Rotator()
                                             : (NewParent.GetRotation().Inverse() * OldWorld.GetRotation()).Rotator();
        break;
    case EAttachmentRule::SnapToTarget:
        RelativeRotation = FRotator();
        break;
    }
    switch (Rules.ScaleRule)
    {
    case EAttachmentRule::KeepRelative:
        break;
    case EAttachmentRule::KeepWorld:
    {
        const FVector& Scale = OldWorld.GetScale3D();
        const FVector& ParentScale = NewParent.GetScale3D();
        RelativeScale3D = bAbsoluteScale
                              ? Scale
                              : FVector(SafeDivide(Scale.X, ParentScale.X), SafeDivide(Scale.Y, ParentScale.Y),
                                        SafeDivide(Scale.Z, ParentScale.Z));
        break;
    }
    case EAttachmentRule::SnapToTarget:
        RelativeScale3D = FVector::OneVector;
        break;
    }
    UpdateComponentToWorld(ETeleportType::TeleportPhysics);
    return true;
}

// With no parent left, the relative values are read as world values. For a component at relative
// (6,0,0) and world (10,0,0), KeepWorld stores (10,0,0) and it stays put; otherwise (6,0,0)
// remains and becomes its new world location.
void USceneComponent::DetachFromComponent(const FDetachmentTransformRules& Rules)
{
    if (AttachParent == nullptr)
    {
        return;
    }
    const FTransform OldWorld = ComponentToWorld;
    DetachRaw();
    if (Rules.LocationRule == EDetachmentRule::KeepWorld)
    {
        RelativeLocation = OldWorld.GetLocation();
    }
    if (Rules.RotationRule == EDetachmentRule::KeepWorld)
    {
        RelativeRotation = OldWorld.Rotator();
    }
    if (Rules.ScaleRule == EDetachmentRule::KeepWorld)
    {
        RelativeScale3D = OldWorld.GetScale3D();
    }
    UpdateComponentToWorld(ETeleportType::TeleportPhysics);
}

// Undoes both sides of the link and nothing else: the relative values and the cached world
// transform stay as they were, so converting and updating are left to the caller.
void USceneComponent::DetachRaw()
{
    if (AttachParent != nullptr)
    {
        std::vector<USceneComponent*>& Siblings = AttachParent->AttachChildren;
        Siblings.erase(std::remove(Siblings.begin(), Siblings.end(), this), Siblings.end());
    }
    AttachParent = nullptr;
    AttachSocketName.clear();
}

void USceneComponent::GetChildrenComponents(bool bIncludeAllDescendants, std::vector<USceneComponent*>& Out) const
{
    for (USceneComponent* Child : AttachChildren)
    {
        Out.push_back(Child);
        if (bIncludeAllDescendants)
        {
            Child->GetChildrenComponents(true, Out);
        }
    }
}

bool USceneComponent::IsAttachedTo(const USceneComponent* Ancestor) const
{
    // The walk starts at the parent, so a component does not count as attached to itself, and a
    // null Ancestor gives false.
    for (const USceneComponent* Current = AttachParent; Current != nullptr; Current = Current->AttachParent)
    {
        if (Current == Ancestor)
        {
            return true;
        }
    }
    return false;
}

// The name is not looked at here: each space answers for the component's own frame. Actor space
// falls back to the world transform when there is no owner or the owner has no root component.
FTransform USceneComponent::GetSocketTransform(std::string_view SocketName, ERelativeTransformSpace Space) const
{
    switch (Space)
    {
    case ERelativeTransformSpace::Actor:
    {
        const AActor* Actor = GetOwner();
        const USceneComponent* Root = Actor != nullptr ? Actor->GetRootComponent() : nullptr;
        return Root != nullptr ? ComponentToWorld.GetRelativeTransform(Root->GetComponentTransform())
                               : ComponentToWorld;
    }
    case ERelativeTransformSpace::Component:
        return FTransform::Identity;
    case ERelativeTransformSpace::World:
        break;
    }
    return ComponentToWorld;
}

FVector USceneComponent::GetSocketLocation(std::string_view SocketName) const
{
    return GetSocketTransform(SocketName).GetLocation();
}

void USceneComponent::SetVisibility(bool bNewVisibility, bool bPropagateToChildren)
{
    // The hook runs only on a real change, but the propagation below runs regardless, so children
    // that differ are brought in line even when this component already had the value.
    if (bVisible != bNewVisibility)
    {
        bVisible = bNewVisibility;
        OnVisibilityChanged();
    }
    if (bPropagateToChildren)
    {
        for (USceneComponent* Child : AttachChildren)
        {
            Child->SetVisibility(bNewVisibility, true);
        }
    }
}

void USceneComponent::SetHiddenInGame(bool bNewHidden, bool bPropagateToChildren)
{
    if (bHiddenInGame != bNewHidden)
    {
        bHiddenInGame = bNewHidden;
        OnHiddenInGameChanged();
    }
    if (bPropagateToChildren)
    {
        for (USceneComponent* Child : AttachChildren)
        {
            Child->SetHiddenInGame(bNewHidden, true);
        }
    }
}

// Rebuilds this component before its children, since they read its ComponentToWorld through
// GetParentFrame. An OnUpdateTransform override reached from the loop must not change this
// AttachChildren list, because that would invalidate the iteration.
void USceneComponent::UpdateComponentToWorld(ETeleportType Teleport)
{
    FTransform World = GetRelativeTransform();
    if (AttachParent != nullptr)
    {
        // The left operand is applied first: relative values, then the parent frame. Absolute
        // parts are put back afterwards because this product has mixed the parent into all three.
        World = World * GetParentFrame();
        if (bAbsoluteLocation)
        {
            World.SetTranslation(RelativeLocation);
        }
        if (bAbsoluteRotation)
        {
            World.SetRotation(RelativeRotation.Quaternion());
        }
        if (bAbsoluteScale)
        {
            World.SetScale3D(RelativeScale3D);
        }
    }
    ComponentToWorld = World;
    OnUpdateTransform(Teleport);
    for (USceneComponent* Child : AttachChildren)
    {
        Child->UpdateComponentToWorld(Teleport);
    }
}

void USceneComponent::OnRegister()
{
    UActorComponent::OnRegister();
    UpdateComponentToWorld();
}

void USceneComponent::BeginDestroy()
{
    UActorComponent::BeginDestroy();
    // Children are not handed to this component's parent: each stays where it is in the world, unattached.
    while (!AttachChildren.empty())
    {
        // Detaching erases the child from AttachChildren, so the list shrinks until the loop ends;
        // taking the back avoids shifting the rest.
        AttachChildren.back()->DetachFromComponent(FDetachmentTransformRules::KeepWorldTransform);
    }
    DetachRaw();
}
