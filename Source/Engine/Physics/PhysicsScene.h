// The physics scene of one world on Bullet: bodies, the fixed step with its pre-step callbacks, the contact
// reports, and the scene queries (rays, box overlaps, sweeps). The solver works in metres; everything here is in
// engine units (cm, cm/s, kg cm/s) and converted at this seam.
//
// Threads: Step runs on the physics thread (or a test's thread) and holds the scene lock for the whole step.
// Queries and body creation, destruction and shape edits take the same lock, so from the game thread they wait
// for a step in progress to end and never see a half-stepped scene; inside a step's callbacks the lock is already
// held and queries run directly on the solver's structures.
#pragma once

#include "Engine/Core/CriticalSection.h"
#include "Engine/Physics/PhysicsBody.h"
#include "Engine/Physics/PhysicsHitEvent.h"
#include "Engine/Physics/PhysicsQuery.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

class btDefaultCollisionConfiguration;
class btCollisionDispatcher;
class btDbvtBroadphase;
class btSequentialImpulseConstraintSolver;
class btDiscreteDynamicsWorld;
class btCollisionObject;

class FPhysicsScene
{
public:
    // Called on the physics thread at the start of every step, after the game thread's staged writes were applied
    // and before the solver integrates: step length and simulated time at the step's start (s).
    using FPreStepCallback = std::function<void(double DeltaSeconds, double SimulatedSeconds)>;

    FPhysicsScene();
    ~FPhysicsScene();
    FPhysicsScene(const FPhysicsScene&) = delete;
    FPhysicsScene& operator=(const FPhysicsScene&) = delete;

    // Gravity along -Z (cm/s2): 981, the model's 9.81 m/s2.
    static constexpr double GravityCentimetres = 981.0;

    // ---- Bodies (any thread; take the scene lock) ----
    // nullptr when no shape has geometry.
    FPhysicsBody* CreateBody(const FPhysicsBodySettings& Settings, std::vector<FPhysicsShape> Shapes);
    void DestroyBody(FPhysicsBody* Body);
    // Adds a shape to a body (welding); returns its index.
    std::int32_t AddShape(FPhysicsBody& Body, FPhysicsShape Shape);
    // Replaces a shape's geometry and placement in place: its index, owner and settings stay.
    bool UpdateShape(FPhysicsBody& Body, std::int32_t ShapeIndex, std::shared_ptr<const FImplicitObject> Geometry,
                     const FTransform& LocalTransform);
    // Changes what the shape collides as and responds to.
    void UpdateShapeCollision(FPhysicsBody& Body, std::int32_t ShapeIndex, ECollisionEnabled Enabled,
                              ECollisionChannel ObjectType, const FCollisionResponseContainer& Responses);
    void UpdateShapeMaterial(FPhysicsBody& Body, std::int32_t ShapeIndex, const FPhysicsMaterialData& Material);
    void SetShapeNotifyHits(FPhysicsBody& Body, std::int32_t ShapeIndex, bool bNotify);
    // Removes every shape owned by Component from Body; the body keeps its other shapes.
    void RemoveShapesOwnedBy(FPhysicsBody& Body, const UPrimitiveComponent* Component);
    FPhysicsBody* FindBody(std::uint64_t UniqueId) const;
    std::int32_t GetBodyCount() const;

    // ---- Stepping (physics thread) ----
    void Step(double DeltaSeconds);
    double GetSimulatedTime() const { return SimulatedTime; }
    std::uint64_t GetStepCount() const { return StepCount; }
    std::int32_t AddPreStepCallback(FPreStepCallback Callback);
    void RemovePreStepCallback(std::int32_t Handle);
    // Game thread: Command runs on the physics thread at the start of the next step, after the bodies' staged
    // writes and before the pre-step callbacks, in the order queued; it may use the physics-thread interface.
    void EnqueueCommand(std::function<void()> Command);
    // The hit reports of the steps since the last call, in step order (game thread, after the steps).
    std::vector<FPhysicsHitEvent> TakeHitEvents();
    // The solver's iteration count: the larger of its default and every body's request (position iterations).
    void RequestSolverIterations(std::int32_t Iterations);

    // ---- Queries (any thread; take the scene lock) ----
    // The first blocking hit of a ray from Start along the unit Direction over Length (cm). A ray that starts
    // inside a box reports a hit at distance 0 with bStartPenetrating.
    std::optional<FPhysicsQueryHit> Raycast(const FVector& Start, const FVector& Direction, double Length,
                                            const IPhysicsQueryFilter& Filter) const;
    // Every accepted shape that the rotated box overlaps, appended to Out (which keeps its capacity); true when
    // any was found.
    bool OverlapBox(const FVector& Center, const FVector& HalfExtent, const FQuat& Rotation,
                    const IPhysicsQueryFilter& Filter, std::vector<FPhysicsQueryHit>& Out) const;
    // The first blocking hit of Shape (rotated by Rotation) moved from Start to End. A shape that already
    // overlaps at Start reports Time 0 with bStartPenetrating and its depth.
    std::optional<FPhysicsQueryHit> Sweep(const FPhysicsQueryShape& Shape, const FQuat& Rotation, const FVector& Start,
                                          const FVector& End, const IPhysicsQueryFilter& Filter) const;

    FCriticalSection& GetLock() const { return SceneLock; }

private:
    friend class FPhysicsBody;

    void AddToWorld(FPhysicsBody& Body);
    void RemoveFromWorld(FPhysicsBody& Body);
    void MarkStaged(FPhysicsBody& Body); // caller holds MarshalMutex
    void RefreshBounds(FPhysicsBody& Body);
    void CollectHitEvents();
    void GatherCandidates(const FVector& Min, const FVector& Max, std::vector<btCollisionObject*>& Out) const;

    mutable FCriticalSection SceneLock;
    // Guards every body's game view and staged writes, and StagedBodies; never held while waiting for SceneLock.
    mutable std::mutex MarshalMutex;
    std::vector<FPhysicsBody*> StagedBodies;
    std::vector<std::function<void()>> QueuedCommands; // guarded by MarshalMutex

    std::unique_ptr<btDefaultCollisionConfiguration> Configuration;
    std::unique_ptr<btCollisionDispatcher> Dispatcher;
    std::unique_ptr<btDbvtBroadphase> Broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> Solver;
    std::unique_ptr<btDiscreteDynamicsWorld> World;

    std::vector<std::unique_ptr<FPhysicsBody>> Bodies; // creation order, which fixes the solver's order
    std::vector<FPhysicsBody*> MovingBodies;           // the kinematic and rigid ones, in creation order
    std::unordered_map<std::uint64_t, FPhysicsBody*> BodiesById;
    std::uint64_t NextBodyId = 1;
    std::vector<std::pair<std::int32_t, FPreStepCallback>> PreStepCallbacks;
    std::int32_t NextCallbackHandle = 1;
    std::vector<FPhysicsHitEvent> PendingHitEvents; // guarded by MarshalMutex
    double SimulatedTime = 0.0;
    double LastStepSeconds = 0.005;
    std::uint64_t StepCount = 0;
    std::int32_t SolverIterations = 10;
};
