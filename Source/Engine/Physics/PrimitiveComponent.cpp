/*
 * Settings are written to BodyInstance first and then pushed to the physics body if there is one,
 * so values set before registration are picked up when the body is built. CreatePhysicsState
 * either creates a body or welds the component's shapes into a simulating ancestor's, and
 * DestroyPhysicsState undoes whichever happened. Game-side moves reach the body through
 * OnUpdateTransform; simulated poses come back through SyncFromBody, with bSyncingFromPhysics
 * keeping them from being written to the body again. Body frames carry no scale, so it is baked
 * into the shapes and tracked in BuiltScale.
 */
#include "Engine/Physics/PrimitiveComponent.h"

#include "Engine/Framework/Actor.h"
#include "Engine/Framework/World.h"
#include "Engine/Physics/CollisionProfile.h"
#include "Engine/Physics/PhysicalMaterial.h"
#include "Engine/Physics/PhysicsScene.h"
#include "Engine/Physics/WorldPhysicsScene.h"

#include <cmath>

namespace
{
// Rebuilds the transform from rotation and location alone, renormalising the rotation so that
// products of several transforms do not drift away from unit length.
FTransform WithoutScale(const FTransform& Transform)
{
    return FTransform(Transform.GetRotation().GetNormalized(), Transform.GetLocation());
}

// A body can hold shapes of several components once children are welded in, so callers must pick
// out their own. Indices come back in ascending order, which RefreshCollisionShapes relies on to
// pair the nth index with the nth newly built shape.
std::vector<std::int32_t> ShapesOwnedBy(const FPhysicsBody& Body, const UPrimitiveComponent* Component)
{
    std::vector<std::int32_t> Indices;
    for (std::int32_t Index = 0; Index < Body.GetShapeCount(); ++Index)
    {
        if (Body.GetShape(Index).OwnerComponent == Component)
        {
            Indices.push_back(Index);
        }
    }
    return Indices;
}
} // namespace

// For a welded component Body is the root's body, so this is the mass of the whole welded
// assembly, not the component's share.
double FBodyInstance::GetBodyMass() const
{
    return Body != nullptr && Body->GetParticleType() == EParticleType::Rigid ? Body->GameGetMassProperties().Mass
                                                                              : 0.0;
}

UPrimitiveComponent::UPrimitiveComponent()
{
    // A virtual call made during construction resolves to this class's OnCollisionSettingsChanged,
    // so a subclass override does not see this first profile.
    SetCollisionProfileName("BlockAllDynamic");
}

bool UPrimitiveComponent::SetCollisionProfileName(std::string_view Name)
{
    const std::optional<FCollisionProfile> Profile = FindCollisionProfile(Name);
    if (!Profile)
    {
        return false;
    }
    // Taken before the fields are overwritten, so that the comparison below reports a real on/off
    // switch. A change between two enabled modes compares equal and is applied to the existing
    // shapes instead.
    const bool bHadCollision = IsCollisionEnabled();
    BodyInstance.CollisionProfileName = Profile->Name;
    BodyInstance.CollisionEnabled = Profile->CollisionEnabled;
    BodyInstance.ObjectType = Profile->ObjectType;
    BodyInstance.Responses = Profile->Responses;
    OnCollisionSettingsChanged(bHadCollision != IsCollisionEnabled());
    return true;
}

void UPrimitiveComponent::SetCollisionEnabled(ECollisionEnabled Enabled)
{
    const bool bHadCollision = IsCollisionEnabled();
    BodyInstance.CollisionEnabled = Enabled;
    OnCollisionSettingsChanged(bHadCollision != IsCollisionEnabled());
}

void UPrimitiveComponent::SetCollisionObjectType(ECollisionChannel Channel)
{
    BodyInstance.ObjectType = Channel;
    OnCollisionSettingsChanged(false);
}

void UPrimitiveComponent::SetCollisionResponseToChannel(ECollisionChannel Channel, ECollisionResponse Response)
{
    BodyInstance.Responses.SetResponse(Channel, Response);
    OnCollisionSettingsChanged(false);
}

void UPrimitiveComponent::SetCollisionResponseToAllChannels(ECollisionResponse Response)
{
    BodyInstance.Responses.SetAllChannels(Response);
    OnCollisionSettingsChanged(false);
}

void UPrimitiveComponent::SetNotifyRigidBodyCollision(bool bNotify)
{
    BodyInstance.bNotifyRigidBodyCollision = bNotify;
    OnCollisionSettingsChanged(false);
}

void UPrimitiveComponent::SetPhysMaterialOverride(UPhysicalMaterial* Material)
{
    BodyInstance.PhysMaterialOverride = Material;
    OnCollisionSettingsChanged(false);
}

void UPrimitiveComponent::OnCollisionSettingsChanged(bool bEnabledChanged)
{
    // CreatePhysicsState makes no body while collision is off, so switching it on or off means
    // creating or dropping the body rather than editing shapes.
    if (bEnabledChanged && IsRegistered())
    {
        RecreatePhysicsState();
        return;
    }
    FPhysicsBody* Body = BodyInstance.Body;
    if (Body == nullptr)
    {
        return;
    }
    const UPhysicalMaterial* Material = BodyInstance.PhysMaterialOverride.Get();
    // Without an override, default material data is written, which also clears the values left by
    // an override that was just removed.
    const FPhysicsMaterialData Data = Material != nullptr ? Material->GetData() : FPhysicsMaterialData();
    // In a welded body the other shapes belong to other components and keep their own settings.
    for (std::int32_t Index : ShapesOwnedBy(*Body, this))
    {
        Body->GetScene().UpdateShapeCollision(*Body, Index, BodyInstance.CollisionEnabled, BodyInstance.ObjectType,
                                              BodyInstance.Responses);
        Body->GetScene().UpdateShapeMaterial(*Body, Index, Data);
        Body->GetScene().SetShapeNotifyHits(*Body, Index, BodyInstance.bNotifyRigidBodyCollision);
    }
}

void UPrimitiveComponent::SetSimulatePhysics(bool bSimulate)
{
    if (BodyInstance.bSimulatePhysics == bSimulate)
    {
        return;
    }
    // Must be stored before the rebuild, because both FindWeldTarget and the particle type read
    // it. Turning simulation on therefore also takes a welded component out of its ancestor's
    // body. Velocity is not among the settings handed to the new body.
    BodyInstance.bSimulatePhysics = bSimulate;
    if (IsRegistered())
    {
        RecreatePhysicsState();
    }
}

void UPrimitiveComponent::SetLinearDamping(double Damping)
{
    BodyInstance.LinearDamping = Damping;
    // False for a welded component, so a child's damping is stored but does not touch the body it
    // shares with its root. The body call takes both damping values, hence the angular one is
    // passed along unchanged.
    if (IsSimulatingPhysics())
    {
        BodyInstance.Body->GameSetDamping(BodyInstance.LinearDamping, BodyInstance.AngularDamping);
    }
}

void UPrimitiveComponent::SetAngularDamping(double Damping)
{
    BodyInstance.AngularDamping = Damping;
    if (IsSimulatingPhysics())
    {
        BodyInstance.Body->GameSetDamping(BodyInstance.LinearDamping, BodyInstance.AngularDamping);
    }
}

void UPrimitiveComponent::SetEnableGravity(bool bEnable)
{
    BodyInstance.bEnableGravity = bEnable;
    if (IsSimulatingPhysics())
    {
        BodyInstance.Body->GameSetEnableGravity(bEnable);
    }
}

void UPrimitiveComponent::SetUseCCD(bool bUseCCD)
{
    BodyInstance.bUseCCD = bUseCCD;
    if (IsSimulatingPhysics())
    {
        BodyInstance.Body->GameSetUseCCD(bUseCCD);
    }
}

void UPrimitiveComponent::ApplyBodySettings()
{
    // Without a simulated body of its own the component has nothing to update here;
    // CreatePhysicsState reads the same fields when it builds one.
    if (!IsSimulatingPhysics())
    {
        return;
    }
    FPhysicsBody& Body = *BodyInstance.Body;
    Body.GameSetDamping(BodyInstance.LinearDamping, BodyInstance.AngularDamping);
    Body.GameSetEnableGravity(BodyInstance.bEnableGravity);
    Body.GameSetUseCCD(BodyInstance.bUseCCD);
    if (BodyInstance.bOverrideSolverIterations)
    {
        // The iteration count is requested from the scene, not set on the body, so it is not a
        // per-body value.
        Body.GetScene().RequestSolverIterations(BodyInstance.PositionSolverIterationCount);
    }
}

void UPrimitiveComponent::SetMassOverrideInKg(double MassInKg, bool bOverrideMass)
{
    BodyInstance.bOverrideMass = bOverrideMass;
    BodyInstance.MassInKgOverride = MassInKg;
    UpdateMassProperties();
}

void UPrimitiveComponent::SetCenterOfMass(const FVector& Offset)
{
    BodyInstance.COMNudge = Offset;
    UpdateMassProperties();
}

// Starts from all shapes on the body, welded children's included, and then applies this
// component's overrides. Because the base is recomputed from the shapes each time, repeated calls
// do not pile up the centre of mass nudge. On a welded component it does nothing, so the root's
// overrides are the ones that count.
void UPrimitiveComponent::UpdateMassProperties()
{
    if (!IsSimulatingPhysics())
    {
        return;
    }
    FPhysicsBody& Body = *BodyInstance.Body;
    std::vector<FPhysicsShape> Shapes;
    for (std::int32_t Index = 0; Index < Body.GetShapeCount(); ++Index)
    {
        Shapes.push_back(Body.GetShape(Index));
    }
    const FPhysicsMassProperties Base = ComputeMassProperties(Shapes);
    Body.GameSetMassProperties(OverrideMassProperties(Base,
                                                      BodyInstance.bOverrideMass ? BodyInstance.MassInKgOverride : 0.0,
                                                      BodyInstance.COMNudge, BodyInstance.InertiaTensorScale));
}

double UPrimitiveComponent::GetMass() const
{
    return BodyInstance.GetBodyMass();
}

FVector UPrimitiveComponent::GetCenterOfMass() const
{
    FPhysicsBody* Body = BodyInstance.Body;
    return Body != nullptr && Body->GetParticleType() == EParticleType::Rigid ? Body->GameGetCenterOfMassWorld()
                                                                              : GetComponentLocation();
}

void UPrimitiveComponent::SetPhysicsLinearVelocity(const FVector& Velocity, bool bAddToCurrent)
{
    // Unlike the damping and gravity setters this checks the body's type and not
    // IsSimulatingPhysics, so calling it on a welded child changes the velocity of the whole
    // assembly.
    if (FPhysicsBody* Body = BodyInstance.Body; Body != nullptr && Body->GetParticleType() == EParticleType::Rigid)
    {
        Body->GameSetLinearVelocity(bAddToCurrent ? Body->GameGetLinearVelocity() + Velocity : Velocity);
    }
}

FVector UPrimitiveComponent::GetPhysicsLinearVelocity() const
{
    FPhysicsBody* Body = BodyInstance.Body;
    return Body != nullptr ? Body->GameGetLinearVelocity() : FVector::ZeroVector;
}

void UPrimitiveComponent::SetPhysicsAngularVelocityInRadians(const FVector& Velocity, bool bAddToCurrent)
{
    if (FPhysicsBody* Body = BodyInstance.Body; Body != nullptr && Body->GetParticleType() == EParticleType::Rigid)
    {
        Body->GameSetAngularVelocity(bAddToCurrent ? Body->GameGetAngularVelocity() + Velocity : Velocity);
    }
}

FVector UPrimitiveComponent::GetPhysicsAngularVelocityInRadians() const
{
    FPhysicsBody* Body = BodyInstance.Body;
    return Body != nullptr ? Body->GameGetAngularVelocity() : FVector::ZeroVector;
}

// Adds the spin's share, angular velocity cross the arm from the centre of mass, to the linear
// velocity. Spinning at (0, 0, 2) rad/s, a point 10 cm along X from the centre gains (0, 20, 0)
// cm/s.
FVector UPrimitiveComponent::GetPhysicsLinearVelocityAtPoint(const FVector& Point) const
{
    FPhysicsBody* Body = BodyInstance.Body;
    if (Body == nullptr)
    {
        return FVector::ZeroVector;
    }
    return Body->GameGetLinearVelocity() +
           (Body->GameGetAngularVelocity() ^ (Point - Body->GameGetCenterOfMassWorld()));
}

void UPrimitiveComponent::WakeRigidBody()
{
    if (FPhysicsBody* Body = BodyInstance.Body)
    {
        Body->GameWake();
    }
}

bool UPrimitiveComponent::IsAnyRigidBodyAwake() const
{
    FPhysicsBody* Body = BodyInstance.Body;
    return Body != nullptr && Body->GetParticleType() == EParticleType::Rigid && Body->GameIsAwake();
}

bool UPrimitiveComponent::WeldTo(UPrimitiveComponent* Parent)
{
    if (Parent == nullptr || Parent == this || Parent->BodyInstance.Body == nullptr || GetWorld() == nullptr)
    {
        return false;
    }
    // Welding to a welded component goes to the root that owns the body. WeldParent is set to that
    // root below, so weld links stay one level deep however deep the attachment is.
    UPrimitiveComponent* Root = Parent->BodyInstance.bWelded ? Parent->BodyInstance.WeldParent.Get() : Parent;
    if (Root == nullptr || Root->BodyInstance.Body == nullptr)
    {
        return false;
    }
    // Already part of this body: adding the shapes again would duplicate them.
    if (BodyInstance.bWelded && BodyInstance.Body == Root->BodyInstance.Body)
    {
        return true;
    }
    // Gives up the component's own body, or its shapes in another body, before the new ones are
    // added; otherwise its geometry would exist twice in the scene.
    DestroyPhysicsState();
    FPhysicsBody& Body = *Root->BodyInstance.Body;
    // Taken from the body and not from the root's component transform, since shape transforms are
    // stored relative to the body.
    const FTransform BodyFrame = Body.GameGetTransform();
    for (FPhysicsShape& Shape : BuildBodyShapes(BodyFrame))
    {
        Body.GetScene().AddShape(Body, std::move(Shape));
    }
    BodyInstance.Scene = Root->BodyInstance.Scene;
    BodyInstance.Body = &Body;
    BodyInstance.bWelded = true;
    BodyInstance.WeldParent = Root;
    BuiltScale = GetComponentScale();
    // The added shapes change the mass, centre of mass and inertia of the root. This has no effect
    // if the root is not simulating.
    Root->UpdateMassProperties();
    return true;
}

// The new state is chosen afresh by FindWeldTarget, so a weld made by calling WeldTo on something
// other than a simulating ancestor is not restored.
void UPrimitiveComponent::RecreatePhysicsState()
{
    DestroyPhysicsState();
    if (IsRegistered())
    {
        CreatePhysicsState();
    }
}

// Works from freshly built geometry, so it needs no physics state. Each shape contributes the
// corners of its local box, so for rotated or round shapes the result can be larger than the
// geometry itself.
FBox UPrimitiveComponent::GetCollisionBounds() const
{
    std::vector<FPhysicsShape> Shapes;
    BuildCollisionShapes(Shapes, GetComponentScale());
    const FTransform Frame = GetBodyFrame();
    FBox Bounds;
    for (const FPhysicsShape& Shape : Shapes)
    {
        const FBox Local = Shape.Geometry->CalculateBounds();
        const FTransform World = Shape.LocalTransform * Frame;
        // The low three bits of Corner choose Max or Min per axis: 5 is binary 101 and gives
        // Max.X, Min.Y, Max.Z.
        for (int Corner = 0; Corner < 8; ++Corner)
        {
            Bounds += World.TransformPositionNoScale(FVector(Corner & 1 ? Local.Max.X : Local.Min.X,
                                                             Corner & 2 ? Local.Max.Y : Local.Min.Y,
                                                             Corner & 4 ? Local.Max.Z : Local.Min.Z));
        }
    }
    return Bounds;
}

void UPrimitiveComponent::BuildCollisionShapes(std::vector<FPhysicsShape>&, const FVector&) const {}

// Any scale in Local is dropped, so the geometry passed in must already have it applied.
FPhysicsShape UPrimitiveComponent::MakeShape(std::shared_ptr<const FImplicitObject> Geometry,
                                             const FTransform& Local) const
{
    FPhysicsShape Shape;
    Shape.Geometry = std::move(Geometry);
    Shape.LocalTransform = WithoutScale(Local);
    // ShapesOwnedBy and RemoveShapesOwnedBy identify a component's shapes by this pointer. The
    // cast is needed because the method is const while the shape stores a mutable pointer.
    Shape.OwnerComponent = const_cast<UPrimitiveComponent*>(this);
    Shape.OwnerActor = GetOwner();
    Shape.CollisionEnabled = BodyInstance.CollisionEnabled;
    Shape.ObjectType = BodyInstance.ObjectType;
    Shape.Responses = BodyInstance.Responses;
    if (const UPhysicalMaterial* Material = BodyInstance.PhysMaterialOverride.Get())
    {
        Shape.Material = Material->GetData();
    }
    Shape.bNotifyRigidBodyCollision = BodyInstance.bNotifyRigidBodyCollision;
    return Shape;
}

FTransform UPrimitiveComponent::GetBodyFrame() const
{
    return WithoutScale(GetComponentTransform());
}

std::vector<FPhysicsShape> UPrimitiveComponent::BuildBodyShapes(const FTransform& BodyFrame) const
{
    std::vector<FPhysicsShape> Shapes;
    BuildCollisionShapes(Shapes, GetComponentScale());
    // Component frame -> body frame.
    const FTransform ComponentInBody = GetBodyFrame().GetRelativeTransform(BodyFrame);
    for (FPhysicsShape& Shape : Shapes)
    {
        Shape.LocalTransform = WithoutScale(Shape.LocalTransform * ComponentInBody);
    }
    return Shapes;
}

// Walks the whole attachment chain, passing over plain scene components and primitives without a
// simulated body of their own. Welded ancestors are passed over too, because IsSimulatingPhysics
// is false for them, so the search ends at the owner of the body. A component that is set to
// simulate does not weld and gets its own body.
UPrimitiveComponent* UPrimitiveComponent::FindWeldTarget() const
{
    if (BodyInstance.bSimulatePhysics)
    {
        return nullptr;
    }
    for (USceneComponent* Parent = GetAttachParent(); Parent != nullptr; Parent = Parent->GetAttachParent())
    {
        auto* Primitive = Cast<UPrimitiveComponent>(Parent);
        if (Primitive != nullptr && Primitive->BodyInstance.Body != nullptr && Primitive->IsSimulatingPhysics())
        {
            return Primitive;
        }
    }
    return nullptr;
}

void UPrimitiveComponent::CreatePhysicsState()
{
    // Lets registration, a geometry refresh and a parent's child loop all call this without
    // building a second body.
    if (HasPhysicsState() || !IsCollisionEnabled())
    {
        return;
    }
    std::shared_ptr<FPhysicsScene> Scene = UWorldPhysicsScene::GetScene(GetWorld());
    if (!Scene)
    {
        return;
    }
    if (UPrimitiveComponent* Target = FindWeldTarget())
    {
        WeldTo(Target);
        return;
    }
    FPhysicsBodySettings Settings;
    Settings.Type = BodyInstance.bSimulatePhysics ? EParticleType::Rigid : EParticleType::Static;
    Settings.Transform = GetBodyFrame();
    Settings.LinearDamping = BodyInstance.LinearDamping;
    Settings.AngularDamping = BodyInstance.AngularDamping;
    Settings.bStartAwake = BodyInstance.bStartAwake;
    Settings.bEnableGravity = BodyInstance.bEnableGravity;
    Settings.bUseCCD = BodyInstance.bUseCCD;
    Settings.OwnerComponent = this;
    std::vector<FPhysicsShape> Shapes = BuildBodyShapes(Settings.Transform);
    // Mass is derived from the shapes, so a static body or one without shapes keeps the default
    // mass properties.
    if (Settings.Type == EParticleType::Rigid && !Shapes.empty())
    {
        Settings.MassProperties = OverrideMassProperties(
            ComputeMassProperties(Shapes), BodyInstance.bOverrideMass ? BodyInstance.MassInKgOverride : 0.0,
            BodyInstance.COMNudge, BodyInstance.InertiaTensorScale);
    }
    FPhysicsBody* Body = Scene->CreateBody(Settings, std::move(Shapes));
    if (Body == nullptr)
    {
        return;
    }
    if (BodyInstance.bOverrideSolverIterations)
    {
        Scene->RequestSolverIterations(BodyInstance.PositionSolverIterationCount);
    }
    // Has to be filled in before the child loop below, since a child's FindWeldTarget accepts this
    // component only once it has a body and counts as simulating.
    BodyInstance.Scene = Scene;
    BodyInstance.Body = Body;
    BodyInstance.bWelded = false;
    BuiltScale = GetComponentScale();
    if (Settings.Type == EParticleType::Rigid)
    {
        UWorldPhysicsScene::Get(GetWorld())->AddSimulatedComponent(this);
        // Children that registered before this body existed weld now.
        std::vector<USceneComponent*> Children;
        GetChildrenComponents(true, Children);
        for (USceneComponent* Child : Children)
        {
            auto* Primitive = Cast<UPrimitiveComponent>(Child);
            // A child that already has a physics state keeps it. One without goes through its own
            // CreatePhysicsState, which welds it here or, if it is set to simulate, gives it a
            // separate body.
            if (Primitive != nullptr && Primitive->IsRegistered() && !Primitive->HasPhysicsState())
            {
                Primitive->CreatePhysicsState();
            }
        }
    }
}

// Returns at once when there is no body, so OnUnregister followed by BeginDestroy does the work
// once.
void UPrimitiveComponent::DestroyPhysicsState()
{
    FPhysicsBody* Body = BodyInstance.Body;
    if (Body == nullptr)
    {
        return;
    }
    if (BodyInstance.bWelded)
    {
        // The body belongs to the root, so a welded component takes out its own shapes and leaves
        // the body alive.
        Body->GetScene().RemoveShapesOwnedBy(*Body, this);
    }
    else
    {
        // Welded children lose their body with this one.
        std::vector<USceneComponent*> Children;
        GetChildrenComponents(true, Children);
        for (USceneComponent* Child : Children)
        {
            auto* Primitive = Cast<UPrimitiveComponent>(Child);
            // Comparing body pointers picks out the children welded into this body; those with a
            // body of their own are left alone. Their pointers must be cleared before DestroyBody,
            // or they would refer to a destroyed body.
            if (Primitive != nullptr && Primitive->BodyInstance.Body == Body)
            {
                Primitive->BodyInstance.Body = nullptr;
                Primitive->BodyInstance.bWelded = false;
                Primitive->BodyInstance.WeldParent.Reset();
                Primitive->BodyInstance.Scene.reset();
            }
        }
        Body->GetScene().DestroyBody(Body);
    }
    BodyInstance.Body = nullptr;
    BodyInstance.bWelded = false;
    BodyInstance.WeldParent.Reset();
    BodyInstance.Scene.reset();
}

void UPrimitiveComponent::RefreshCollisionShapes()
{
    FPhysicsBody* Body = BodyInstance.Body;
    if (Body == nullptr)
    {
        // There may be no body because an earlier attempt could not make one, so new geometry is a
        // reason to try again.
        if (IsRegistered())
        {
            CreatePhysicsState();
        }
        return;
    }
    // The component's own body lives in its current frame. A welded one has to be placed relative
    // to where the shared body actually is.
    const FTransform BodyFrame = BodyInstance.bWelded ? Body->GameGetTransform() : GetBodyFrame();
    std::vector<FPhysicsShape> Shapes = BuildBodyShapes(BodyFrame);
    const std::vector<std::int32_t> Owned = ShapesOwnedBy(*Body, this);
    // With an unchanged count the geometry is swapped shape by shape, keeping the body and its
    // shape indices.
    if (Shapes.size() == Owned.size())
    {
        for (std::size_t Index = 0; Index < Owned.size(); ++Index)
        {
            Body->GetScene().UpdateShape(*Body, Owned[Index], Shapes[Index].Geometry, Shapes[Index].LocalTransform);
        }
    }
    else if (!BodyInstance.bWelded &&
             (Shapes.empty() || Owned.size() == static_cast<std::size_t>(Body->GetShapeCount())))
    {
        RecreatePhysicsState();
    }
    else
    {
        // Here the body is shared, so only this component's shapes are exchanged. If it owns 2 of
        // the body's 3 shapes and now builds 1, two are removed, one is added and the third stays.
        Body->GetScene().RemoveShapesOwnedBy(*Body, this);
        for (FPhysicsShape& Shape : Shapes)
        {
            Body->GetScene().AddShape(*Body, std::move(Shape));
        }
    }
    BuiltScale = GetComponentScale();
}

void UPrimitiveComponent::SyncFromBody()
{
    FPhysicsBody* Body = BodyInstance.Body;
    // A welded child must not copy this pose, which is the root's and not its own.
    if (Body == nullptr || BodyInstance.bWelded || Body->GetParticleType() != EParticleType::Rigid)
    {
        return;
    }
    const FTransform Pose = Body->GameGetTransform();
    // The move below can come back through OnUpdateTransform, which would write the pose to the
    // body as if game code had moved the component. Welded children check the same flag on their
    // root.
    bSyncingFromPhysics = true;
    SetWorldLocationAndRotation(Pose.GetLocation(), Pose.GetRotation());
    bSyncingFromPhysics = false;
}

void UPrimitiveComponent::OnRegister()
{
    USceneComponent::OnRegister();
    CreatePhysicsState();
}

void UPrimitiveComponent::OnUnregister()
{
    // The body goes first, while the base class still has the component registered.
    DestroyPhysicsState();
    USceneComponent::OnUnregister();
}

void UPrimitiveComponent::BeginDestroy()
{
    DestroyPhysicsState();
    USceneComponent::BeginDestroy();
}

void UPrimitiveComponent::OnUpdateTransform(ETeleportType Teleport)
{
    USceneComponent::OnUpdateTransform(Teleport);
    FPhysicsBody* Body = BodyInstance.Body;
    if (Body == nullptr || bSyncingFromPhysics)
    {
        return;
    }
    if (GetComponentScale() != BuiltScale)
    {
        RefreshCollisionShapes();
        if (BodyInstance.bWelded)
        {
            return;
        }
    }
    if (BodyInstance.bWelded)
    {
        UPrimitiveComponent* Root = BodyInstance.WeldParent.Get();
        // A child that follows its body's own motion keeps its place in the body.
        if (Root != nullptr && Root->bSyncingFromPhysics)
        {
            return;
        }
        const FTransform Expected = GetBodyFrame().GetRelativeTransform(Body->GameGetTransform());
        const std::vector<std::int32_t> Owned = ShapesOwnedBy(*Body, this);
        std::vector<FPhysicsShape> Shapes;
        BuildCollisionShapes(Shapes, GetComponentScale());
        // Rebuilds the shapes as they should sit now and compares them with those in the body.
        // Only a different count or a changed offset calls for a refresh; a child that keeps its
        // place relative to the body leaves it untouched.
        bool bMoved = Shapes.size() != Owned.size();
        for (std::size_t Index = 0; !bMoved && Index < Owned.size(); ++Index)
        {
            const FTransform Now = WithoutScale(Shapes[Index].LocalTransform * Expected);
            bMoved = !Now.Equals(Body->GetShape(Owned[Index]).LocalTransform, 1e-9);
        }
        if (bMoved)
        {
            RefreshCollisionShapes();
        }
        return;
    }
    Body->GameSetTransform(GetBodyFrame());
}
