// A body of the physics scene: its shapes, its pose and motion, and its mass in exact doubles. Two interfaces meet
// here. The physics-thread interface (the "particle": Get*/Set*/Add*) is for the physics thread inside a step's
// callbacks, or any thread holding the scene lock; its writes act on the step in progress. The game-thread
// interface (Game*) never waits for a step: writes to a simulated body are staged and take effect at the start of
// the next physics step (before that step's callbacks run); reads see the state published at the end of the last
// step, with any staged write laid over it. Static and kinematic bodies are moved at once instead, under the scene
// lock, so scene queries see them the moment the call returns.
#pragma once

#include "Engine/Core/Box.h"
#include "Engine/Core/Transform.h"
#include "Engine/Physics/CollisionTypes.h"
#include "Engine/Physics/MassProperties.h"
#include "Engine/Physics/PhysicsShape.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class FPhysicsScene;
class btRigidBody;
class btCollisionShape;
class btCompoundShape;
class btTransform;
struct btDefaultMotionState;

// What a body is made as. Damping follows v' = v / (1 + Damping dt) per step.
struct FPhysicsBodySettings
{
    EParticleType Type = EParticleType::Static;
    FTransform Transform;        // cm; the body's frame (scale is not used)
    FVector LinearVelocity;      // cm/s, Rigid
    FVector AngularVelocity;     // rad/s, Rigid
    double LinearDamping = 0.01; // 1/s, >= 0
    double AngularDamping = 0.0; // 1/s, >= 0
    bool bStartAwake = true;
    bool bEnableGravity = true;
    bool bUseCCD = false;
    // Rigid bodies only; computed from the shapes at the default density when unset.
    std::optional<FPhysicsMassProperties> MassProperties;
    UPrimitiveComponent* OwnerComponent = nullptr; // the component whose body this is
};

class FPhysicsBody
{
public:
    ~FPhysicsBody();
    FPhysicsBody(const FPhysicsBody&) = delete;
    FPhysicsBody& operator=(const FPhysicsBody&) = delete;

    // Any thread; fixed for the body's life.
    std::uint64_t GetUniqueId() const { return UniqueId; }
    EParticleType GetParticleType() const { return Type; }
    UPrimitiveComponent* GetOwnerComponent() const { return OwnerComponent; }
    FPhysicsScene& GetScene() const { return *Scene; }

    // ---- Physics thread ----
    const FVector& GetX() const { return X; } // cm, origin of the body's frame
    const FQuat& GetR() const { return R; }
    FTransform GetTransform() const { return FTransform(R, X); }
    // cm/s, of the centre of mass; zero for static bodies; a kinematic body's is the one its owner last set, which
    // its contacts and readers see (the owner still moves it by its transform).
    const FVector& GetV() const { return V; }
    const FVector& GetW() const { return W; } // rad/s
    EObjectStateType GetObjectState() const;
    double GetM() const { return Mass; }                            // kg; 0 unless Rigid
    double GetInvM() const { return InvMass; }                      // 1/kg
    const FVector& GetI() const { return Inertia; }                 // kg cm2, principal
    const FVector& GetInvI() const { return InvInertia; }           // 1/(kg cm2)
    const FVector& GetCenterOfMass() const { return CenterOfMass; } // cm, body frame
    const FQuat& GetRotationOfMass() const { return RotationOfMass; }
    FVector GetCenterOfMassWorld() const { return X + R.RotateVector(CenterOfMass); }
    // cm/s of the body's material at a world point (cm).
    FVector GetVelocityAtPoint(const FVector& WorldPoint) const;
    FBox GetWorldBounds() const;
    // Accumulated for the step in progress and cleared when it has integrated.
    const FVector& GetAcceleration() const { return Acceleration; } // cm/s2
    const FVector& GetTorque() const { return Torque; }             // kg cm2/s2, world axes

    // Writes take effect in the step in progress (or the next one when called between steps). SetV and SetW
    // ignore static bodies.
    void SetV(const FVector& CentimetresPerSecond);
    void SetW(const FVector& RadiansPerSecond);
    // Dynamic wakes a sleeping Rigid body; Sleeping puts it to sleep; others are ignored.
    void SetObjectState(EObjectStateType State);
    void AddAcceleration(const FVector& CentimetresPerSecondSquared);
    void AddTorque(const FVector& WorldTorque); // kg cm2/s2
    void SetM(double Kilograms);
    void SetInvM(double InverseKilograms);
    void SetI(const FVector& PrincipalInertia); // kg cm2, each > 0
    void SetInvI(const FVector& InversePrincipalInertia);
    void SetCenterOfMass(const FVector& Centimetres);
    void SetRotationOfMass(const FQuat& Rotation);
    void SetTransform(const FVector& Position, const FQuat& Rotation);

    std::int32_t GetShapeCount() const { return static_cast<std::int32_t>(Shapes.size()); }
    const FPhysicsShape& GetShape(std::int32_t Index) const { return Shapes[static_cast<std::size_t>(Index)]; }
    // The shape's bounds in the body's frame (cm).
    FBox GetShapeLocalBounds(std::int32_t Index) const;
    // The shape's geometry with its accumulated world transform (the body's pose, then the shape's placement).
    // A shape is one leaf; wrappers (scaled, instanced) are reported as they are, for the reader to unwrap.
    void VisitLeafGeometry(
        std::int32_t ShapeIndex,
        const std::function<void(const FImplicitObject& Leaf, const FTransform& LeafTransform)>& Visitor) const;

    // ---- Game thread ----
    FTransform GameGetTransform() const;
    FVector GameGetLinearVelocity() const;  // cm/s
    FVector GameGetAngularVelocity() const; // rad/s
    FVector GameGetCenterOfMassWorld() const;
    FPhysicsMassProperties GameGetMassProperties() const;
    bool GameIsAwake() const;
    void GameSetTransform(const FTransform& Transform);
    void GameSetLinearVelocity(const FVector& CentimetresPerSecond);
    void GameSetAngularVelocity(const FVector& RadiansPerSecond);
    void GameWake();
    void GameSetMassProperties(const FPhysicsMassProperties& Properties);
    void GameSetDamping(double Linear, double Angular);
    void GameSetUseCCD(bool bUseCCD);
    void GameSetEnableGravity(bool bEnable);

private:
    friend class FPhysicsScene;

    // The pose and motion the game thread sees, and the writes it has staged for the next step.
    struct FGameView
    {
        FTransform Transform;
        FVector LinearVelocity;
        FVector AngularVelocity;
        FPhysicsMassProperties MassProperties;
        bool bAwake = true;
    };
    struct FStagedWrites
    {
        std::optional<FTransform> Transform;
        std::optional<FVector> LinearVelocity;
        std::optional<FVector> AngularVelocity;
        std::optional<FPhysicsMassProperties> MassProperties;
        std::optional<std::pair<double, double>> Damping;
        std::optional<bool> bUseCCD;
        std::optional<bool> bEnableGravity;
        bool bWake = false;
        bool HasAny() const
        {
            return Transform || LinearVelocity || AngularVelocity || MassProperties || Damping || bUseCCD ||
                   bEnableGravity || bWake;
        }
    };

    FPhysicsBody(FPhysicsScene& InScene, std::uint64_t InUniqueId, const FPhysicsBodySettings& Settings,
                 std::vector<FPhysicsShape> InShapes);

    // Builds the solver shapes and body; the scene adds it to its world.
    void BuildSolverBody();
    void RebuildSolverShapes();
    void ApplyMassToSolver();
    void PushPoseToSolver();
    void PullFromSolver();
    void ApplyDamping();
    void ApplyCcd();
    void ApplyStagedWrites(FStagedWrites& Writes);
    void PublishGameView();
    // The solver shape's own frame in the world (cm), with a sphere around the shape, cached until the body moves
    // or its shapes change.
    struct FShapeWorld
    {
        FTransform Transform;
        FVector Center;
        double Radius = 0.0;
    };
    const FShapeWorld& GetShapeWorld(std::int32_t Index) const;
    FShapeWorld ComputeShapeWorld(std::int32_t Index) const;
    // The indices of the shapes whose bounds may meet the world box (cm) or the segment; every shape of a body
    // with few shapes, a search of the compound's tree for bodies with many.
    void GatherShapes(const FVector& WorldMin, const FVector& WorldMax, std::vector<std::int32_t>& Out) const;
    void GatherShapesAlongSegment(const FVector& Start, const FVector& End, std::vector<std::int32_t>& Out) const;
    // The child's placement in the compound (metres): body frame -> mass frame, then shape and solver offset.
    btTransform ComputeChildTransform(std::size_t Index) const;
    FTransform GetShapeWorldTransform(std::int32_t Index) const { return GetShapeWorld(Index).Transform; }

    FPhysicsScene* Scene = nullptr;
    std::uint64_t UniqueId = 0;
    EParticleType Type = EParticleType::Static;
    UPrimitiveComponent* OwnerComponent = nullptr;
    std::vector<FPhysicsShape> Shapes;

    // Solver objects (metres). Rigid bodies always use a compound in their mass frame; a static or kinematic body
    // with one shape is placed at that shape.
    struct FSolverShape
    {
        std::unique_ptr<btCollisionShape> Shape;
        FQuat OffsetRotation = FQuat::Identity; // the solver shape within the shape's geometry frame
        FVector OffsetTranslation;              // cm
    };
    std::vector<FSolverShape> SolverShapes;
    std::unique_ptr<btCompoundShape> Compound;
    std::unique_ptr<btRigidBody> Solver;
    bool bInWorld = false;

    // Physics-thread state, exact as written; refreshed from the solver after each step for moving bodies.
    FVector X;
    FQuat R = FQuat::Identity;
    FVector V;
    FVector W;
    double Mass = 0.0;
    double InvMass = 0.0;
    FVector Inertia;
    FVector InvInertia;
    FVector CenterOfMass;
    FQuat RotationOfMass = FQuat::Identity;
    FVector Acceleration;
    FVector Torque;
    double LinearDamping = 0.0;
    double AngularDamping = 0.0;
    bool bUseCCD = false;
    bool bEnableGravity = true;

    mutable std::vector<FShapeWorld> ShapeWorldCache; // valid while bShapeWorldCacheValid; scene lock
    mutable bool bShapeWorldCacheValid = false;

    // Guarded by the scene's marshal mutex.
    FGameView GameView;
    FStagedWrites Staged;
};
