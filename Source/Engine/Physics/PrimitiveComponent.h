// A scene component with collision: its collision settings, its body in the world's physics scene (own, or welded
// into the simulated ancestor's), the game-thread body calls, and hit events. Subclasses supply the geometry.
#pragma once

#include "Engine/Core/Box.h"
#include "Engine/Framework/SceneComponent.h"
#include "Engine/Object/MulticastDelegate.h"
#include "Engine/Physics/BodyInstance.h"
#include "Engine/Physics/HitResult.h"
#include "Engine/Physics/PhysicsShape.h"

#include <string>
#include <string_view>
#include <vector>

class UPrimitiveComponent : public USceneComponent
{
    DROVANE_CLASS(UPrimitiveComponent, USceneComponent)

public:
    UPrimitiveComponent();

    FBodyInstance BodyInstance;

    // Raised on the game thread after the physics steps of a frame, once per touching shape pair and step, for
    // components with hit notifications on: (this component, the other actor, the other component, the impulse
    // the contacts applied to this body in kg cm/s, the hit with its impact point, normal and penetration). A
    // welded child's own component is the one reported.
    TMulticastDelegate<void(UPrimitiveComponent*, AActor*, UPrimitiveComponent*, FVector, const FHitResult&)>
        OnComponentHit;

    // ---- Collision settings (take effect at once for queries) ----
    // An unknown name leaves the settings as they are and returns false.
    bool SetCollisionProfileName(std::string_view Name);
    const std::string& GetCollisionProfileName() const { return BodyInstance.CollisionProfileName; }
    void SetCollisionEnabled(ECollisionEnabled Enabled);
    ECollisionEnabled GetCollisionEnabled() const { return BodyInstance.CollisionEnabled; }
    bool IsCollisionEnabled() const { return BodyInstance.CollisionEnabled != ECollisionEnabled::NoCollision; }
    bool IsQueryCollisionEnabled() const { return CollisionEnabledHasQuery(BodyInstance.CollisionEnabled); }
    void SetCollisionObjectType(ECollisionChannel Channel);
    ECollisionChannel GetCollisionObjectType() const { return BodyInstance.ObjectType; }
    void SetCollisionResponseToChannel(ECollisionChannel Channel, ECollisionResponse Response);
    void SetCollisionResponseToAllChannels(ECollisionResponse Response);
    ECollisionResponse GetCollisionResponseToChannel(ECollisionChannel Channel) const
    {
        return BodyInstance.Responses.GetResponse(Channel);
    }
    void SetGenerateOverlapEvents(bool bGenerate) { bGenerateOverlapEvents = bGenerate; }
    bool GetGenerateOverlapEvents() const { return bGenerateOverlapEvents; }
    void SetNotifyRigidBodyCollision(bool bNotify);
    void SetPhysMaterialOverride(UPhysicalMaterial* Material);
    UPhysicalMaterial* GetPhysMaterialOverride() const { return BodyInstance.PhysMaterialOverride.Get(); }
    // Whether the component has a body (own or welded) in the physics scene.
    bool HasPhysicsState() const { return BodyInstance.Body != nullptr; }
    FPhysicsBody* GetPhysicsBody() const { return BodyInstance.Body; }

    // ---- Body (game thread; writes reach the simulation at the next physics step) ----
    void SetSimulatePhysics(bool bSimulate);
    bool IsSimulatingPhysics() const { return BodyInstance.bSimulatePhysics && HasPhysicsState() && !IsWelded(); }
    void SetLinearDamping(double Damping);
    void SetAngularDamping(double Damping);
    double GetLinearDamping() const { return BodyInstance.LinearDamping; }
    double GetAngularDamping() const { return BodyInstance.AngularDamping; }
    void SetEnableGravity(bool bEnable);
    void SetUseCCD(bool bUseCCD);
    // Re-applies BodyInstance's damping, gravity, CCD and solver iterations to the body after direct edits of
    // those fields.
    void ApplyBodySettings();
    void SetMassOverrideInKg(double MassInKg, bool bOverrideMass = true);
    // Offset of the centre of mass from the one the shapes give (cm).
    void SetCenterOfMass(const FVector& Offset);
    // Recomputes mass, centre of mass and inertia from the body's shapes and this component's overrides.
    void UpdateMassProperties();
    // kg; 0 without a simulated body.
    double GetMass() const;
    // World cm; the component's location without a simulated body.
    FVector GetCenterOfMass() const;
    void SetPhysicsLinearVelocity(const FVector& Velocity, bool bAddToCurrent = false); // cm/s
    FVector GetPhysicsLinearVelocity() const;
    void SetPhysicsAngularVelocityInRadians(const FVector& Velocity, bool bAddToCurrent = false);
    FVector GetPhysicsAngularVelocityInRadians() const;
    // cm/s of the body's material at a world point.
    FVector GetPhysicsLinearVelocityAtPoint(const FVector& Point) const;
    void WakeRigidBody();
    bool IsAnyRigidBodyAwake() const;

    // Makes this component's shapes shapes of Parent's body (or of the body Parent is welded into). False when
    // Parent has no body.
    bool WeldTo(UPrimitiveComponent* Parent);
    bool IsWelded() const { return BodyInstance.bWelded; }
    // Drops and rebuilds the body (after a change of simulation or geometry kind).
    void RecreatePhysicsState();

    // World-space bounds of the collision geometry (cm).
    FBox GetCollisionBounds() const;

    // Stored for the scene's consumers; nothing here builds navigation data or ray-tracing scenes from them.
    void SetCanEverAffectNavigation(bool bAffects) { bCanEverAffectNavigation = bAffects; }
    bool CanEverAffectNavigation() const { return bCanEverAffectNavigation; }
    void SetVisibleInRayTracing(bool bVisible) { bVisibleInRayTracing = bVisible; }
    bool IsVisibleInRayTracing() const { return bVisibleInRayTracing; }

    // The geometry of this component in its own frame, with Scale applied (the component's world scale; the body
    // frame carries none). Local transforms are relative to the component.
    virtual void BuildCollisionShapes(std::vector<FPhysicsShape>& Out, const FVector& Scale) const;

protected:
    void OnRegister() override;
    void OnUnregister() override;
    void OnUpdateTransform(ETeleportType Teleport) override;
    void BeginDestroy() override;

    // Subclasses call this after their geometry changed: the shapes are replaced in place in the body.
    void RefreshCollisionShapes();
    // After any collision setting changed; bEnabledChanged when collision was switched on or off.
    virtual void OnCollisionSettingsChanged(bool bEnabledChanged);
    // A shape with this component's settings (owner, collision, material, hit notification).
    FPhysicsShape MakeShape(std::shared_ptr<const FImplicitObject> Geometry, const FTransform& Local) const;

private:
    friend class UWorldPhysicsScene;

    void CreatePhysicsState();
    void DestroyPhysicsState();
    std::vector<FPhysicsShape> BuildBodyShapes(const FTransform& BodyFrame) const;
    // The component frame without scale, where its own body lives.
    FTransform GetBodyFrame() const;
    // The ancestor whose simulated body this component welds into, or nullptr.
    UPrimitiveComponent* FindWeldTarget() const;
    void SyncFromBody();

    bool bGenerateOverlapEvents = true;
    bool bCanEverAffectNavigation = true;
    bool bVisibleInRayTracing = true;
    bool bSyncingFromPhysics = false;
    FVector BuiltScale = FVector::OneVector; // the scale the body's geometry was built with
};
