/*
 * Keeps a physics body in two forms, its own state in centimetres and a Bullet rigid body in
 * metres, and moves data between them. PushPoseToSolver and PullFromSolver convert between the
 * body's origin and the centre-of-mass frame Bullet works in. Game-side setters on rigid bodies
 * only record values in Staged under MarshalMutex; ApplyStagedWrites applies them later, and
 * PublishGameView copies the state into the view that the game getters read. Changing the mass
 * frame rebuilds the Bullet shapes, for which the body leaves the scene's world and is added
 * again.
 */
#include "Engine/Physics/PhysicsBody.h"

#include "Engine/Physics/BulletConversion.h"
#include "Engine/Physics/PhysicsScene.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>

namespace
{
// The solver's own damping (v *= (1 - d)^dt) that matches v' = v / (1 + Damping dt) at a step of dt.
btScalar SolverDamping(double Damping, double StepSeconds)
{
    // The negated comparisons send NaN here too, and a zero step would divide by zero below.
    if (!(Damping > 0.0) || !std::isfinite(Damping) || !(StepSeconds > 0.0))
    {
        return 0.0f;
    }
    // Setting (1 - d)^dt equal to 1 / (1 + Damping * dt) and solving for d gives this. Damping 1
    // at a step of 0.5 s gives d = 1 - 1.5^-2, about 0.556; one step then keeps 0.444^0.5 = 0.667
    // of the velocity, which is 1 / 1.5.
    return static_cast<btScalar>(std::clamp(1.0 - std::pow(1.0 + Damping * StepSeconds, -1.0 / StepSeconds), 0.0, 1.0));
}

// A component that is zero, negative or NaN yields zero, which acts as infinite inertia about that
// axis.
FVector SafeInverse(const FVector& V)
{
    return FVector(V.X > 0.0 ? 1.0 / V.X : 0.0, V.Y > 0.0 ? 1.0 / V.Y : 0.0, V.Z > 0.0 ? 1.0 / V.Z : 0.0);
}

btTransform MakeSolverTransform(const FQuat& Rotation, const FVector& Translation)
{
    return ToBulletTransform(Rotation, Translation);
}
} // namespace

// Pose, mass properties and flags must be set before BuildSolverBody, which reads them to place
// the shapes and fill the Bullet body. The game view is published last so that it starts from the
// finished state. The body is not added to the scene's world here.
FPhysicsBody::FPhysicsBody(FPhysicsScene& InScene, std::uint64_t InUniqueId, const FPhysicsBodySettings& Settings,
                           std::vector<FPhysicsShape> InShapes)
    : Scene(&InScene), UniqueId(InUniqueId), Type(Settings.Type), OwnerComponent(Settings.OwnerComponent),
      Shapes(std::move(InShapes))
{
    X = Settings.Transform.GetLocation();
    R = Settings.Transform.GetRotation().GetNormalized();
    LinearDamping = Settings.LinearDamping;
    AngularDamping = Settings.AngularDamping;
    bUseCCD = Settings.bUseCCD;
    bEnableGravity = Settings.bEnableGravity;
    // For static and kinematic bodies the velocities in Settings are ignored and the mass fields
    // keep their member defaults.
    if (Type == EParticleType::Rigid)
    {
        V = Settings.LinearVelocity;
        W = Settings.AngularVelocity;
        const FPhysicsMassProperties Properties =
            Settings.MassProperties ? *Settings.MassProperties : ComputeMassProperties(Shapes);
        Mass = Properties.Mass;
        InvMass = Mass > 0.0 ? 1.0 / Mass : 0.0;
        Inertia = Properties.PrincipalInertia;
        InvInertia = SafeInverse(Inertia);
        CenterOfMass = Properties.CenterOfMass;
        RotationOfMass = Properties.RotationOfMass.GetNormalized();
    }
    BuildSolverBody();
    if (Type == EParticleType::Rigid && !Settings.bStartAwake)
    {
        // Only the activation state changes, so the starting velocities stay as given;
        // SetObjectState would clear them.
        Solver->setActivationState(ISLAND_SLEEPING);
    }
    PublishGameView();
}

FPhysicsBody::~FPhysicsBody() = default;

void FPhysicsBody::BuildSolverBody()
{
    // Solver is still null at this point, so the shape reaches Bullet through the construction
    // info instead of setCollisionShape.
    RebuildSolverShapes();
    btCollisionShape* Shape = Compound ? static_cast<btCollisionShape*>(Compound.get())
                                       : (SolverShapes.empty() ? nullptr : SolverShapes[0].Shape.get());
    // Bullet takes zero mass to mean immovable. No motion state is given, so poses pass only
    // through the world transform.
    btRigidBody::btRigidBodyConstructionInfo Info(Type == EParticleType::Rigid ? static_cast<btScalar>(Mass) : 0.0f,
                                                  nullptr, Shape);
    Solver = std::make_unique<btRigidBody>(Info);
    // Leads from a Bullet object back to this body. It stores the address, so the body must stay
    // where it is in memory.
    Solver->setUserPointer(this);
    // The flag makes Bullet run a registered contact-added callback for this body's contacts,
    // where friction and restitution can be set per contact.
    int Flags = Solver->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (Type == EParticleType::Static)
    {
        Flags |= btCollisionObject::CF_STATIC_OBJECT;
    }
    else if (Type == EParticleType::Kinematic)
    {
        Flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        // Its motion comes from outside the solver, so Bullet must not put it to sleep for seeming
        // idle.
        Solver->setActivationState(DISABLE_DEACTIVATION);
    }
    Solver->setCollisionFlags(Flags);
    Solver->setFriction(0.7f);
    Solver->setRestitution(0.0f);
    if (Type == EParticleType::Rigid)
    {
        ApplyMassToSolver();
        // The linear threshold is in metres per second, so 0.05 is 5 cm/s; the angular one is in
        // radians per second.
        Solver->setSleepingThresholds(0.05f, 0.05f);
        ApplyDamping();
        ApplyCcd();
        // Linear velocity takes the position conversion because it carries a length. Angular
        // velocity has none and takes the one that leaves the scale alone.
        Solver->setLinearVelocity(ToBulletPosition(V));
        Solver->setAngularVelocity(ToBulletVector(W));
    }
    PushPoseToSolver();
}

// Replaces the Bullet shapes and their placement in the compound. Bullet refers to these shapes by
// raw pointer, so callers with a body in the world take it out first and add it back afterwards.
void FPhysicsBody::RebuildSolverShapes()
{
    bShapeWorldCacheValid = false;
    SolverShapes.clear();
    SolverShapes.reserve(Shapes.size());
    for (std::size_t Index = 0; Index < Shapes.size(); ++Index)
    {
        // Geometry is dereferenced unchecked, so each shape must have one.
        FBulletShape Made = CreateBulletShape(*Shapes[Index].Geometry);
        Made.Shape->setUserPointer(this);
        // The index leads from a Bullet shape back to its entry in Shapes.
        Made.Shape->setUserIndex(static_cast<int>(Index));
        SolverShapes.push_back({std::move(Made.Shape), Made.OffsetRotation, Made.OffsetTranslation});
    }
    Compound.reset();
    // A rigid body needs a compound even for one shape: its Bullet origin must be the centre of
    // mass, and only a child transform can offset the shape from it. Other bodies with a single
    // shape use that shape directly, and PushPoseToSolver puts the offset into the world
    // transform.
    if (Type == EParticleType::Rigid || Shapes.size() > 1)
    {
        // Static compounds grow shape by shape (instances), so they always keep a tree over their children.
        Compound = std::make_unique<btCompoundShape>(Type == EParticleType::Static || Shapes.size() > 8,
                                                     static_cast<int>(Shapes.size()));
        for (std::size_t Index = 0; Index < Shapes.size(); ++Index)
        {
            Compound->addChildShape(ComputeChildTransform(Index), SolverShapes[Index].Shape.get());
        }
    }
    if (Solver)
    {
        Solver->setCollisionShape(Compound ? static_cast<btCollisionShape*>(Compound.get())
                                           : (SolverShapes.empty() ? nullptr : SolverShapes[0].Shape.get()));
    }
}

// Gives a shape's pose in the frame Bullet simulates: origin at the centre of mass, axes along the
// principal axes. The offset of the Bullet shape is expressed in the shape's own frame, so it is
// rotated by the shape's rotation before being added. Without rotations or offset, a shape at X =
// 10 with the centre of mass at X = 4 lands at X = 6.
btTransform FPhysicsBody::ComputeChildTransform(std::size_t Index) const
{
    const FPhysicsShape& Shape = Shapes[Index];
    const FSolverShape& Made = SolverShapes[Index];
    const FQuat InverseMassRotation = RotationOfMass.Inverse();
    const FQuat ShapeRotation = Shape.LocalTransform.GetRotation().GetNormalized();
    const FVector InBody = Shape.LocalTransform.GetLocation() + ShapeRotation.RotateVector(Made.OffsetTranslation);
    return MakeSolverTransform(InverseMassRotation * ShapeRotation * Made.OffsetRotation,
                               InverseMassRotation.RotateVector(InBody - CenterOfMass));
}

void FPhysicsBody::ApplyMassToSolver()
{
    if (Type != EParticleType::Rigid)
    {
        return;
    }
    // Bullet would turn a body of zero mass static, so the reciprocal of InvMass and then 1 kg
    // stand in when Mass is not positive.
    const double SolverMass = Mass > 0.0 ? Mass : (InvMass > 0.0 ? 1.0 / InvMass : 1.0);
    // From kg cm2 to kg m2: 10000 becomes 1.
    const FVector InertiaMetres = Inertia * 1e-4;
    Solver->setMassProps(static_cast<btScalar>(SolverMass), ToBulletVector(InertiaMetres));
    if (bEnableGravity)
    {
        // Bullet gives a body the world's gravity when it is added to a world, unless this flag is
        // set. Flag and value therefore change together, or re-adding the body would undo a
        // disabled gravity.
        Solver->setFlags(Solver->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        Solver->setGravity(btVector3(0.0f, 0.0f, static_cast<btScalar>(-FPhysicsScene::GravityCentimetres * 0.01)));
    }
    else
    {
        Solver->setFlags(Solver->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        Solver->setGravity(btVector3(0.0f, 0.0f, 0.0f));
    }
    // The world-space inertia depends on the principal values just set, so it is brought up to
    // date here.
    Solver->updateInertiaTensor();
}

void FPhysicsBody::PushPoseToSolver()
{
    bShapeWorldCacheValid = false;
    btTransform Transform;
    if (Compound)
    {
        // Bullet's origin is the centre of mass. A body at (100, 0, 0) turned 90 degrees about Z,
        // with its centre of mass at (4, 0, 0), is placed at (100, 4, 0).
        Transform = MakeSolverTransform(R * RotationOfMass, X + R.RotateVector(CenterOfMass));
    }
    else if (!Shapes.empty())
    {
        // Without a compound the shape itself is the Bullet shape, so the body takes the world
        // pose of the shape, local offset included.
        const FTransform World = GetShapeWorldTransform(0);
        Transform = MakeSolverTransform(World.GetRotation(), World.GetLocation());
    }
    else
    {
        Transform = MakeSolverTransform(R, X);
    }
    Solver->setWorldTransform(Transform);
    // Setting the interpolation pose too keeps Bullet from treating the jump as motion between two
    // poses.
    Solver->setInterpolationWorldTransform(Transform);
    if (Type == EParticleType::Rigid)
    {
        // This call also updates the world-space inertia for the new orientation.
        Solver->setCenterOfMassTransform(Transform);
    }
}

// Undoes the compound branch of PushPoseToSolver, so it fits rigid bodies, which always have a
// compound.
void FPhysicsBody::PullFromSolver()
{
    bShapeWorldCacheValid = false;
    const btTransform& Transform = Solver->getWorldTransform();
    const FQuat SolverRotation = FromBulletQuat(Transform.getRotation()).GetNormalized();
    // R must be found before X, because the centre-of-mass offset is rotated by the new R.
    R = (SolverRotation * RotationOfMass.Inverse()).GetNormalized();
    X = FromBulletPosition(Transform.getOrigin()) - R.RotateVector(CenterOfMass);
    V = FromBulletPosition(Solver->getLinearVelocity());
    W = FromBulletVector(Solver->getAngularVelocity());
}

void FPhysicsBody::ApplyDamping()
{
    // The solver's coefficient matches one step length only, so this has to run again when
    // LastStepSeconds changes.
    Solver->setDamping(SolverDamping(LinearDamping, Scene->LastStepSeconds),
                       SolverDamping(AngularDamping, Scene->LastStepSeconds));
}

void FPhysicsBody::ApplyCcd()
{
    if (!bUseCCD || !Compound)
    {
        // A zero threshold switches Bullet's continuous collision off.
        Solver->setCcdMotionThreshold(0.0f);
        Solver->setCcdSweptSphereRadius(0.0f);
        return;
    }
    btVector3 Min;
    btVector3 Max;
    // The radius comes from the compound's box, so code that rebuilds the shapes has to call this
    // afterwards.
    Compound->getAabb(btTransform::getIdentity(), Min, Max);
    const btVector3 Half = (Max - Min) * 0.5f;
    // Half the thinnest side. A body 20 cm thick gives 0.1 m, so a step of more than 0.05 m
    // triggers a sweep with a sphere of 0.05 m radius.
    const btScalar Radius = Half[Half.minAxis()];
    Solver->setCcdMotionThreshold(Radius * 0.5f);
    Solver->setCcdSweptSphereRadius(Radius * 0.5f);
}

EObjectStateType FPhysicsBody::GetObjectState() const
{
    switch (Type)
    {
    case EParticleType::Static:
        return EObjectStateType::Static;
    case EParticleType::Kinematic:
        return EObjectStateType::Kinematic;
    case EParticleType::Rigid:
        break;
    }
    // Bullet's other activation states, such as wanting to deactivate, count as Dynamic.
    return Solver->getActivationState() == ISLAND_SLEEPING ? EObjectStateType::Sleeping : EObjectStateType::Dynamic;
}

FVector FPhysicsBody::GetVelocityAtPoint(const FVector& WorldPoint) const
{
    // V belongs to the centre of mass, so the arm starts there. With W = (0, 0, 2) rad/s, a point
    // 10 cm along +X from it gains (0, 20, 0) cm/s.
    return V + (W ^ (WorldPoint - GetCenterOfMassWorld()));
}

FBox FPhysicsBody::GetWorldBounds() const
{
    FBox Bounds;
    for (std::int32_t Index = 0; Index < GetShapeCount(); ++Index)
    {
        const FBox Local = Shapes[static_cast<std::size_t>(Index)].Geometry->CalculateBounds();
        const FTransform World = Shapes[static_cast<std::size_t>(Index)].LocalTransform * GetTransform();
        // The bits of Corner choose Min or Max per axis: 5 is binary 101, so Max.X, Min.Y, Max.Z.
        // All eight are needed because a rotation can make any corner the outermost.
        for (int Corner = 0; Corner < 8; ++Corner)
        {
            Bounds += World.TransformPositionNoScale(FVector(Corner & 1 ? Local.Max.X : Local.Min.X,
                                                             Corner & 2 ? Local.Max.Y : Local.Min.Y,
                                                             Corner & 4 ? Local.Max.Z : Local.Min.Z));
        }
    }
    return Bounds;
}

// As GetWorldBounds, but for one shape and in the body's frame. Index is not range-checked.
FBox FPhysicsBody::GetShapeLocalBounds(std::int32_t Index) const
{
    const FPhysicsShape& Shape = Shapes[static_cast<std::size_t>(Index)];
    const FBox Local = Shape.Geometry->CalculateBounds();
    FBox Bounds;
    for (int Corner = 0; Corner < 8; ++Corner)
    {
        Bounds += Shape.LocalTransform.TransformPositionNoScale(FVector(Corner & 1 ? Local.Max.X : Local.Min.X,
                                                                        Corner & 2 ? Local.Max.Y : Local.Min.Y,
                                                                        Corner & 4 ? Local.Max.Z : Local.Min.Z));
    }
    return Bounds;
}

void FPhysicsBody::VisitLeafGeometry(
    std::int32_t ShapeIndex,
    const std::function<void(const FImplicitObject& Leaf, const FTransform& LeafTransform)>& Visitor) const
{
    if (ShapeIndex < 0 || ShapeIndex >= GetShapeCount())
    {
        return;
    }
    const FPhysicsShape& Shape = Shapes[static_cast<std::size_t>(ShapeIndex)];
    FTransform Local = Shape.LocalTransform;
    // The leaf is reported with rotation and translation only, as scale belongs to the geometry
    // object. Scaled and instanced wrappers are handed over as they are, so the visitor has to
    // unwrap them.
    Local.SetScale3D(FVector::OneVector);
    Visitor(*Shape.Geometry, Local * GetTransform());
}

// Transform is the pose of the Bullet shape, its offset included, while Center and Radius describe
// a sphere around the bounds of the source geometry. An extent of (3, 4, 12) gives a radius of 13.
FPhysicsBody::FShapeWorld FPhysicsBody::ComputeShapeWorld(std::int32_t Index) const
{
    const FPhysicsShape& Shape = Shapes[static_cast<std::size_t>(Index)];
    const FSolverShape& Made = SolverShapes[static_cast<std::size_t>(Index)];
    const FQuat ShapeRotation = Shape.LocalTransform.GetRotation().GetNormalized();
    const FVector InBody = Shape.LocalTransform.GetLocation() + ShapeRotation.RotateVector(Made.OffsetTranslation);
    FShapeWorld World;
    World.Transform = FTransform(R * ShapeRotation * Made.OffsetRotation, X + R.RotateVector(InBody));
    const FBox Local = Shape.Geometry->CalculateBounds();
    World.Center = X + R.RotateVector(Shape.LocalTransform.TransformPositionNoScale(Local.GetCenter()));
    World.Radius = Local.GetExtent().Size();
    return World;
}

// Fills the cache for all shapes on the first call after a pose push, a pull or a shape rebuild
// has invalidated it, so this const method can write. The returned reference holds only until the
// next refill.
const FPhysicsBody::FShapeWorld& FPhysicsBody::GetShapeWorld(std::int32_t Index) const
{
    if (!bShapeWorldCacheValid)
    {
        ShapeWorldCache.clear();
        ShapeWorldCache.reserve(Shapes.size());
        for (std::int32_t Slot = 0; Slot < GetShapeCount(); ++Slot)
        {
            ShapeWorldCache.push_back(ComputeShapeWorld(Slot));
        }
        bShapeWorldCacheValid = true;
    }
    return ShapeWorldCache[static_cast<std::size_t>(Index)];
}

namespace
{
// Receives the leaves Bullet's tree search finds. A leaf carries the child's index, which equals
// the shape's index because children are added in the order of Shapes.
struct FLeafCollector : btDbvt::ICollide
{
    std::vector<std::int32_t>* Out = nullptr;
    void Process(const btDbvtNode* Leaf) override { Out->push_back(Leaf->dataAsInt); }
};

// Up to this many shapes, the gatherers list them all and leave the tree alone.
constexpr std::int32_t TreeSearchShapeCount = 16;
} // namespace

// Out receives candidates and not confirmed overlaps: small bodies return every shape, and the
// tree compares boxes only. Callers still have to test each shape.
void FPhysicsBody::GatherShapes(const FVector& WorldMin, const FVector& WorldMax, std::vector<std::int32_t>& Out) const
{
    Out.clear();
    const btDbvt* Tree = Compound ? Compound->getDynamicAabbTree() : nullptr;
    if (Tree == nullptr || GetShapeCount() <= TreeSearchShapeCount)
    {
        for (std::int32_t Index = 0; Index < GetShapeCount(); ++Index)
        {
            Out.push_back(Index);
        }
        return;
    }
    // The world box as a box in the compound's frame.
    const btTransform Inverse = Solver->getWorldTransform().inverse();
    const btVector3 Centre = Inverse(ToBulletPosition((WorldMin + WorldMax) * 0.5));
    const btVector3 Half = ToBulletPosition((WorldMax - WorldMin) * 0.5);
    // The absolute rotation entries enlarge the half size until it contains the turned box: (1, 1,
    // 1) turned 45 degrees about Z becomes about (1.41, 1.41, 1).
    const btMatrix3x3 Basis = Inverse.getBasis().absolute();
    const btVector3 LocalHalf(Basis[0].dot(Half), Basis[1].dot(Half), Basis[2].dot(Half));
    FLeafCollector Collector;
    Collector.Out = &Out;
    Tree->collideTV(Tree->m_root, btDbvtVolume::FromCE(Centre, LocalHalf), Collector);
}

void FPhysicsBody::GatherShapesAlongSegment(const FVector& Start, const FVector& End,
                                            std::vector<std::int32_t>& Out) const
{
    const btDbvt* Tree = Compound ? Compound->getDynamicAabbTree() : nullptr;
    if (Tree == nullptr || GetShapeCount() <= TreeSearchShapeCount)
    {
        // Start and End need not be ordered like a minimum and maximum, since under this same
        // condition GatherShapes lists every shape without reading them.
        GatherShapes(Start, End, Out);
        return;
    }
    Out.clear();
    const btTransform Inverse = Solver->getWorldTransform().inverse();
    FLeafCollector Collector;
    Collector.Out = &Out;
    // The segment has no thickness, so a shape whose box it merely passes close to is not
    // gathered.
    btDbvt::rayTest(Tree->m_root, Inverse(ToBulletPosition(Start)), Inverse(ToBulletPosition(End)), Collector);
}

// Kinematic bodies accept a velocity too. A sleeping body is not woken; ApplyStagedWrites does
// that as a separate step.
void FPhysicsBody::SetV(const FVector& CentimetresPerSecond)
{
    if (Type == EParticleType::Static || CentimetresPerSecond.ContainsNaN())
    {
        return;
    }
    V = CentimetresPerSecond;
    Solver->setLinearVelocity(ToBulletPosition(V));
}

void FPhysicsBody::SetW(const FVector& RadiansPerSecond)
{
    if (Type == EParticleType::Static || RadiansPerSecond.ContainsNaN())
    {
        return;
    }
    W = RadiansPerSecond;
    Solver->setAngularVelocity(ToBulletVector(W));
}

void FPhysicsBody::SetObjectState(EObjectStateType State)
{
    // Only rigid bodies switch between awake and asleep, and requests for the Static or Kinematic
    // state fall through without effect.
    if (Type != EParticleType::Rigid)
    {
        return;
    }
    if (State == EObjectStateType::Dynamic)
    {
        Solver->activate(true);
    }
    else if (State == EObjectStateType::Sleeping)
    {
        Solver->setActivationState(ISLAND_SLEEPING);
        // Clearing the velocities keeps the body from resuming its old motion when it wakes.
        SetV(FVector::ZeroVector);
        SetW(FVector::ZeroVector);
    }
}

// Contributions add up in Acceleration, and nothing reaches the solver here. AddTorque works the
// same way.
void FPhysicsBody::AddAcceleration(const FVector& CentimetresPerSecondSquared)
{
    if (Type == EParticleType::Rigid && !CentimetresPerSecondSquared.ContainsNaN())
    {
        Acceleration += CentimetresPerSecondSquared;
    }
}

void FPhysicsBody::AddTorque(const FVector& WorldTorque)
{
    if (Type == EParticleType::Rigid && !WorldTorque.ContainsNaN())
    {
        Torque += WorldTorque;
    }
}

// Mass and InvMass are set independently: InvMass keeps its value here, and SetInvM leaves the
// solver's mass as it is. SetI and SetInvI are split alike.
void FPhysicsBody::SetM(double Kilograms)
{
    if (Type == EParticleType::Rigid && std::isfinite(Kilograms) && Kilograms > 0.0)
    {
        Mass = Kilograms;
        ApplyMassToSolver();
    }
}

void FPhysicsBody::SetInvM(double InverseKilograms)
{
    if (Type == EParticleType::Rigid && std::isfinite(InverseKilograms) && InverseKilograms > 0.0)
    {
        InvMass = InverseKilograms;
    }
}

void FPhysicsBody::SetI(const FVector& PrincipalInertia)
{
    if (Type == EParticleType::Rigid && !PrincipalInertia.ContainsNaN() && PrincipalInertia.X > 0.0 &&
        PrincipalInertia.Y > 0.0 && PrincipalInertia.Z > 0.0)
    {
        Inertia = PrincipalInertia;
        ApplyMassToSolver();
    }
}

void FPhysicsBody::SetInvI(const FVector& InversePrincipalInertia)
{
    if (Type == EParticleType::Rigid && !InversePrincipalInertia.ContainsNaN() && InversePrincipalInertia.X > 0.0 &&
        InversePrincipalInertia.Y > 0.0 && InversePrincipalInertia.Z > 0.0)
    {
        InvInertia = InversePrincipalInertia;
    }
}

void FPhysicsBody::SetCenterOfMass(const FVector& Centimetres)
{
    if (Type != EParticleType::Rigid || Centimetres.ContainsNaN())
    {
        return;
    }
    CenterOfMass = Centimetres;
    // Child placements depend on the centre of mass, so the compound is rebuilt, with the body out
    // of the world while its old shapes are freed. CCD and pose are derived from the new compound
    // before the body returns. X and R do not change, so the shapes stay where they were.
    Scene->RemoveFromWorld(*this);
    RebuildSolverShapes();
    ApplyCcd();
    PushPoseToSolver();
    Scene->AddToWorld(*this);
}

void FPhysicsBody::SetRotationOfMass(const FQuat& Rotation)
{
    // A quaternion this close to zero has no usable direction to normalise.
    if (Type != EParticleType::Rigid || Rotation.ContainsNaN() || Rotation.SizeSquared() < 1e-12)
    {
        return;
    }
    RotationOfMass = Rotation.GetNormalized();
    Scene->RemoveFromWorld(*this);
    RebuildSolverShapes();
    ApplyCcd();
    PushPoseToSolver();
    Scene->AddToWorld(*this);
}

// Position is the body's origin and not its centre of mass. Velocities are kept, and the scene's
// bounds are refreshed last because they depend on the new pose.
void FPhysicsBody::SetTransform(const FVector& Position, const FQuat& Rotation)
{
    if (Position.ContainsNaN() || Rotation.ContainsNaN() || Rotation.SizeSquared() < 1e-12)
    {
        return;
    }
    X = Position;
    R = Rotation.GetNormalized();
    PushPoseToSolver();
    Scene->RefreshBounds(*this);
}

// Mass properties come first, so that a staged transform is pushed with the new centre of mass.
// Entries that were not staged leave their part of the body alone.
void FPhysicsBody::ApplyStagedWrites(FStagedWrites& Writes)
{
    if (Writes.MassProperties)
    {
        const FPhysicsMassProperties& Properties = *Writes.MassProperties;
        Mass = Properties.Mass;
        InvMass = Mass > 0.0 ? 1.0 / Mass : 0.0;
        Inertia = Properties.PrincipalInertia;
        InvInertia = SafeInverse(Inertia);
        // Compared before the members are overwritten. A change of mass or inertia alone needs no
        // new shapes and skips the rebuild.
        const bool bFrameChanged =
            Properties.CenterOfMass != CenterOfMass || Properties.RotationOfMass.GetNormalized() != RotationOfMass;
        ApplyMassToSolver();
        if (bFrameChanged)
        {
            CenterOfMass = Properties.CenterOfMass;
            RotationOfMass = Properties.RotationOfMass.GetNormalized();
            Scene->RemoveFromWorld(*this);
            RebuildSolverShapes();
            ApplyCcd();
            PushPoseToSolver();
            Scene->AddToWorld(*this);
        }
    }
    if (Writes.Transform)
    {
        SetTransform(Writes.Transform->GetLocation(), Writes.Transform->GetRotation());
    }
    if (Writes.LinearVelocity)
    {
        SetV(*Writes.LinearVelocity);
    }
    if (Writes.AngularVelocity)
    {
        SetW(*Writes.AngularVelocity);
    }
    if (Writes.Damping)
    {
        LinearDamping = Writes.Damping->first;
        AngularDamping = Writes.Damping->second;
        ApplyDamping();
    }
    if (Writes.bUseCCD)
    {
        bUseCCD = *Writes.bUseCCD;
        ApplyCcd();
    }
    if (Writes.bEnableGravity)
    {
        bEnableGravity = *Writes.bEnableGravity;
        // Gravity is switched inside ApplyMassToSolver, so the unchanged mass is sent along with
        // it.
        ApplyMassToSolver();
    }
    // A staged velocity of zero does not wake the body, while a staged transform does, even to the
    // same pose. Mass, damping, CCD and gravity changes do not wake it either.
    const bool bMoving = (Writes.LinearVelocity && !Writes.LinearVelocity->IsNearlyZero(0.0)) ||
                         (Writes.AngularVelocity && !Writes.AngularVelocity->IsNearlyZero(0.0));
    if (Writes.bWake || bMoving || Writes.Transform)
    {
        SetObjectState(EObjectStateType::Dynamic);
    }
    // Emptied so that the same writes are not applied twice.
    Writes = FStagedWrites();
}

// Takes no lock itself. Once the game can see the body, the caller must hold MarshalMutex, under
// which the game getters read GameView.
void FPhysicsBody::PublishGameView()
{
    GameView.Transform = GetTransform();
    GameView.LinearVelocity = V;
    GameView.AngularVelocity = W;
    GameView.MassProperties.Mass = Mass;
    GameView.MassProperties.CenterOfMass = CenterOfMass;
    GameView.MassProperties.RotationOfMass = RotationOfMass;
    GameView.MassProperties.PrincipalInertia = Inertia;
    // Static and kinematic bodies report false here, as GetObjectState returns their own states.
    GameView.bAwake = GetObjectState() == EObjectStateType::Dynamic;
}

FTransform FPhysicsBody::GameGetTransform() const
{
    std::lock_guard Guard(Scene->MarshalMutex);
    // A staged value wins over the published one, so the game reads back what it has just set
    // before physics applies it. The other getters follow the same rule.
    return Staged.Transform ? *Staged.Transform : GameView.Transform;
}

FVector FPhysicsBody::GameGetLinearVelocity() const
{
    std::lock_guard Guard(Scene->MarshalMutex);
    return Staged.LinearVelocity ? *Staged.LinearVelocity : GameView.LinearVelocity;
}

FVector FPhysicsBody::GameGetAngularVelocity() const
{
    std::lock_guard Guard(Scene->MarshalMutex);
    return Staged.AngularVelocity ? *Staged.AngularVelocity : GameView.AngularVelocity;
}

FPhysicsMassProperties FPhysicsBody::GameGetMassProperties() const
{
    std::lock_guard Guard(Scene->MarshalMutex);
    return Staged.MassProperties ? *Staged.MassProperties : GameView.MassProperties;
}

FVector FPhysicsBody::GameGetCenterOfMassWorld() const
{
    std::lock_guard Guard(Scene->MarshalMutex);
    // Either half may be staged on its own, for example a new transform with published mass
    // properties. Reading both under one lock keeps them from the same moment.
    const FTransform Transform = Staged.Transform ? *Staged.Transform : GameView.Transform;
    const FPhysicsMassProperties& Properties = Staged.MassProperties ? *Staged.MassProperties : GameView.MassProperties;
    return Transform.GetLocation() + Transform.GetRotation().RotateVector(Properties.CenterOfMass);
}

bool FPhysicsBody::GameIsAwake() const
{
    std::lock_guard Guard(Scene->MarshalMutex);
    // A staged velocity or transform does not count as awake until it has been applied.
    return Staged.bWake || GameView.bAwake;
}

void FPhysicsBody::GameSetTransform(const FTransform& Transform)
{
    if (Transform.ContainsNaN())
    {
        return;
    }
    if (Type != EParticleType::Rigid)
    {
        // Bodies that are not rigid are moved at once and published, without staging. SceneLock is
        // taken before MarshalMutex, and code that needs both must keep this order to avoid a
        // deadlock.
        FScopeLock Lock(Scene->SceneLock);
        SetTransform(Transform.GetLocation(), Transform.GetRotation());
        std::lock_guard Guard(Scene->MarshalMutex);
        PublishGameView();
        return;
    }
    std::lock_guard Guard(Scene->MarshalMutex);
    // Rebuilding from rotation and location drops the scale.
    FTransform Unscaled(Transform.GetRotation().GetNormalized(), Transform.GetLocation());
    Staged.Transform = Unscaled;
    // Value and mark are set under one hold of the mutex, as in the other staged setters. A second
    // call before they are applied replaces the first value.
    Scene->MarkStaged(*this);
}

void FPhysicsBody::GameSetLinearVelocity(const FVector& CentimetresPerSecond)
{
    if (Type != EParticleType::Rigid || CentimetresPerSecond.ContainsNaN())
    {
        return;
    }
    std::lock_guard Guard(Scene->MarshalMutex);
    Staged.LinearVelocity = CentimetresPerSecond;
    Scene->MarkStaged(*this);
}

void FPhysicsBody::GameSetAngularVelocity(const FVector& RadiansPerSecond)
{
    if (Type != EParticleType::Rigid || RadiansPerSecond.ContainsNaN())
    {
        return;
    }
    std::lock_guard Guard(Scene->MarshalMutex);
    Staged.AngularVelocity = RadiansPerSecond;
    Scene->MarkStaged(*this);
}

void FPhysicsBody::GameWake()
{
    if (Type != EParticleType::Rigid)
    {
        return;
    }
    std::lock_guard Guard(Scene->MarshalMutex);
    Staged.bWake = true;
    Scene->MarkStaged(*this);
}

void FPhysicsBody::GameSetMassProperties(const FPhysicsMassProperties& Properties)
{
    // Checked in full here because ApplyStagedWrites copies the fields as they come. One bad field
    // rejects the whole set, and the negated comparisons also turn away NaN.
    if (Type != EParticleType::Rigid || !std::isfinite(Properties.Mass) || !(Properties.Mass > 0.0) ||
        Properties.CenterOfMass.ContainsNaN() || Properties.PrincipalInertia.ContainsNaN() ||
        !(Properties.PrincipalInertia.X > 0.0 && Properties.PrincipalInertia.Y > 0.0 &&
          Properties.PrincipalInertia.Z > 0.0) ||
        Properties.RotationOfMass.ContainsNaN() || Properties.RotationOfMass.SizeSquared() < 1e-12)
    {
        return;
    }
    std::lock_guard Guard(Scene->MarshalMutex);
    Staged.MassProperties = Properties;
    Staged.MassProperties->RotationOfMass = Properties.RotationOfMass.GetNormalized();
    Scene->MarkStaged(*this);
}

void FPhysicsBody::GameSetDamping(double Linear, double Angular)
{
    if (Type != EParticleType::Rigid || !std::isfinite(Linear) || !std::isfinite(Angular) || Linear < 0.0 ||
        Angular < 0.0)
    {
        return;
    }
    std::lock_guard Guard(Scene->MarshalMutex);
    // Both values travel as a pair, so neither can be staged alone. Zero is valid and means no
    // damping.
    Staged.Damping = std::make_pair(Linear, Angular);
    Scene->MarkStaged(*this);
}

void FPhysicsBody::GameSetUseCCD(bool bInUseCCD)
{
    if (Type != EParticleType::Rigid)
    {
        return;
    }
    std::lock_guard Guard(Scene->MarshalMutex);
    // Staged as an optional, so a staged false differs from nothing staged.
    Staged.bUseCCD = bInUseCCD;
    Scene->MarkStaged(*this);
}

void FPhysicsBody::GameSetEnableGravity(bool bEnable)
{
    if (Type != EParticleType::Rigid)
    {
        return;
    }
    std::lock_guard Guard(Scene->MarshalMutex);
    // This alone does not wake a sleeping body; GameWake does.
    Staged.bEnableGravity = bEnable;
    Scene->MarkStaged(*this);
}
