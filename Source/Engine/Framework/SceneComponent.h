// A component with a place in the world: a transform relative to its attach parent (or to the world), children,
// sockets, visibility and mobility. World transforms are computed in double precision and kept up to date.
#pragma once

#include "Engine/Core/Rotator.h"
#include "Engine/Core/Transform.h"
#include "Engine/Core/Vector.h"
#include "Engine/Framework/ActorComponent.h"
#include "Engine/Framework/MinimalViewInfo.h"

#include <string>
#include <string_view>
#include <vector>

enum class ERelativeTransformSpace : std::uint8_t
{
    World,
    Actor,     // relative to the owner's root component
    Component, // relative to this component
};

class USceneComponent : public UActorComponent
{
    DROVANE_CLASS(USceneComponent, UActorComponent)
public:
    USceneComponent();

    // Relative transform: to the parent's socket (or to the world without a parent, or for the parts flagged
    // absolute). Location in cm, rotation in degrees.
    const FVector& GetRelativeLocation() const { return RelativeLocation; }
    const FRotator& GetRelativeRotation() const { return RelativeRotation; }
    const FVector& GetRelativeScale3D() const { return RelativeScale3D; }
    FTransform GetRelativeTransform() const;
    void SetRelativeLocation(const FVector& Location, bool bSweep = false,
                             ETeleportType Teleport = ETeleportType::None);
    void SetRelativeRotation(const FRotator& Rotation, bool bSweep = false,
                             ETeleportType Teleport = ETeleportType::None);
    void SetRelativeRotation(const FQuat& Rotation, bool bSweep = false, ETeleportType Teleport = ETeleportType::None);
    void SetRelativeLocationAndRotation(const FVector& Location, const FRotator& Rotation, bool bSweep = false,
                                        ETeleportType Teleport = ETeleportType::None);
    void SetRelativeScale3D(const FVector& Scale);
    void SetRelativeTransform(const FTransform& Transform, bool bSweep = false,
                              ETeleportType Teleport = ETeleportType::None);
    void AddRelativeLocation(const FVector& Delta);
    void AddRelativeRotation(const FRotator& Delta);

    // World transform.
    const FTransform& GetComponentTransform() const { return ComponentToWorld; }
    FVector GetComponentLocation() const { return ComponentToWorld.GetLocation(); }
    FRotator GetComponentRotation() const { return ComponentToWorld.Rotator(); }
    FQuat GetComponentQuat() const { return ComponentToWorld.GetRotation(); }
    FVector GetComponentScale() const { return ComponentToWorld.GetScale3D(); }
    FVector GetForwardVector() const;
    FVector GetRightVector() const;
    FVector GetUpVector() const;
    // Each setter keeps the parts it does not name and recomputes the relative values from the parent.
    void SetWorldLocation(const FVector& Location, bool bSweep = false, ETeleportType Teleport = ETeleportType::None);
    void SetWorldRotation(const FRotator& Rotation, bool bSweep = false, ETeleportType Teleport = ETeleportType::None);
    void SetWorldRotation(const FQuat& Rotation, bool bSweep = false, ETeleportType Teleport = ETeleportType::None);
    void SetWorldLocationAndRotation(const FVector& Location, const FQuat& Rotation, bool bSweep = false,
                                     ETeleportType Teleport = ETeleportType::None);
    void SetWorldScale3D(const FVector& Scale);
    void SetWorldTransform(const FTransform& Transform, bool bSweep = false,
                           ETeleportType Teleport = ETeleportType::None);

    // Absolute parts are taken as world values, not relative to the parent.
    void SetUsingAbsoluteLocation(bool bAbsolute);
    void SetUsingAbsoluteRotation(bool bAbsolute);
    void SetUsingAbsoluteScale(bool bAbsolute);
    bool IsUsingAbsoluteLocation() const { return bAbsoluteLocation; }
    bool IsUsingAbsoluteRotation() const { return bAbsoluteRotation; }
    bool IsUsingAbsoluteScale() const { return bAbsoluteScale; }

    // Constructor-time attachment: records the parent and socket; no transform rule is applied.
    void SetupAttachment(USceneComponent* Parent, std::string_view SocketName = {});
    // Attaches (or re-attaches) under Parent at SocketName, applying Rules to each part. Refuses (false) a null
    // parent, this component itself and any of its descendants.
    bool AttachToComponent(USceneComponent* Parent, const FAttachmentTransformRules& Rules,
                           std::string_view SocketName = {});
    void DetachFromComponent(const FDetachmentTransformRules& Rules);
    USceneComponent* GetAttachParent() const { return AttachParent; }
    const std::string& GetAttachSocketName() const { return AttachSocketName; }
    const std::vector<USceneComponent*>& GetAttachChildren() const { return AttachChildren; }
    // Children first level, or the whole subtree depth first, in attachment order.
    void GetChildrenComponents(bool bIncludeAllDescendants, std::vector<USceneComponent*>& Out) const;
    bool IsAttachedTo(const USceneComponent* Ancestor) const;

    // Sockets: named frames on the component. The base has none; an unknown name gives the component's own frame.
    virtual bool DoesSocketExist(std::string_view SocketName) const { return false; }
    virtual FTransform GetSocketTransform(std::string_view SocketName,
                                          ERelativeTransformSpace Space = ERelativeTransformSpace::World) const;
    FVector GetSocketLocation(std::string_view SocketName) const;

    // Visibility of this component; with propagation the whole subtree takes the value.
    void SetVisibility(bool bNewVisibility, bool bPropagateToChildren = false);
    bool IsVisible() const { return bVisible; }
    void SetHiddenInGame(bool bNewHidden, bool bPropagateToChildren = false);
    bool IsHiddenInGame() const { return bHiddenInGame; }

    void SetMobility(EComponentMobility NewMobility) { Mobility = NewMobility; }
    EComponentMobility GetMobility() const { return Mobility; }

    // A camera component fills the view and returns true while it is active; the base has no view.
    virtual bool GetCameraView(FMinimalViewInfo& OutView) const { return false; }

    // Recomputes the world transform from the parent and relative values, then the children's.
    void UpdateComponentToWorld(ETeleportType Teleport = ETeleportType::None);

protected:
    // After the world transform changed (render and physics state follow it here).
    virtual void OnUpdateTransform(ETeleportType Teleport) {}
    virtual void OnVisibilityChanged() {}
    virtual void OnHiddenInGameChanged() {}
    void OnRegister() override;
    void BeginDestroy() override;
    // The frame the relative transform is taken in: the parent's socket, or the world.
    FTransform GetParentFrame() const;

private:
    void DetachRaw();

    FVector RelativeLocation = FVector::ZeroVector;
    FRotator RelativeRotation;
    FVector RelativeScale3D = FVector::OneVector;
    FTransform ComponentToWorld;
    bool bAbsoluteLocation = false;
    bool bAbsoluteRotation = false;
    bool bAbsoluteScale = false;
    bool bVisible = true;
    bool bHiddenInGame = false;
    EComponentMobility Mobility = EComponentMobility::Movable;

    USceneComponent* AttachParent = nullptr;
    std::string AttachSocketName;
    std::vector<USceneComponent*> AttachChildren;
};
