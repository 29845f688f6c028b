/*
 * Holds the bodies of one scene, mirrors them into a Bullet world, steps that world and answers
 * rays, sweeps and box overlaps against it. Shape edits keep an engine shape, its solver shape and
 * its cached world frame under the same index. Step applies staged writes, then queued commands,
 * pre-step callbacks and forces, runs the solver, then collects hits and publishes the results.
 * SceneLock covers the world and its bodies, MarshalMutex the lists that pass between threads;
 * where both are held, SceneLock is taken first. Queries gather candidates from the broadphase,
 * filter them and run an exact test per shape.
 */
#include "Engine/Physics/PhysicsScene.h"

#include "Engine/Physics/BulletConversion.h"
#include "Engine/Physics/QueryGeometry.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

namespace
{
// Names a shape by its body and its index there. The defaults, null and -1, mean that no engine
// shape was found, and GetShape turns them into a null pointer.
struct FShapeRef
{
    FPhysicsBody* Body = nullptr;
    int Index = -1;
};

// The engine shape behind a solver object wrapper: the nearest shape up the wrapper chain that carries our
// pointer (a triangle's wrapper sits under its mesh's).
FShapeRef FindShape(const btCollisionObjectWrapper* Wrapper)
{
    for (; Wrapper != nullptr; Wrapper = Wrapper->m_parent)
    {
        const btCollisionShape* Shape = Wrapper->getCollisionShape();
        // A triangle that the solver makes on the fly has no user pointer, so the walk goes on to
        // the parent that does. The pointer is the body and the user index the shape's place in
        // it, as AddShape and UpdateShape set them.
        if (Shape != nullptr && Shape->getUserPointer() != nullptr)
        {
            return {static_cast<FPhysicsBody*>(Shape->getUserPointer()), Shape->getUserIndex()};
        }
    }
    return {};
}

// Gives null when the body is missing or the index lies outside its current shapes, so callers
// need one null check and no range check.
const FPhysicsShape* GetShape(const FShapeRef& Ref)
{
    return Ref.Body != nullptr && Ref.Index >= 0 && Ref.Index < Ref.Body->GetShapeCount()
               ? &Ref.Body->GetShape(Ref.Index)
               : nullptr;
}

// Both sides have to agree: if A blocks B's object type but B's answer to A's type is anything but
// Block, the pair does not collide. Swapping A and B gives the same result.
bool ShapesCollide(const FPhysicsShape& A, const FPhysicsShape& B)
{
    return A.IsSimulationEnabled() && B.IsSimulationEnabled() &&
           A.Responses.GetResponse(B.ObjectType) == ECollisionResponse::Block &&
           B.Responses.GetResponse(A.ObjectType) == ECollisionResponse::Block;
}

// Asked by the solver for a pair of compound children before their contacts are made; false drops
// the pair. A child without an engine shape behind it is let through, so missing data does not
// remove a collision.
bool ChildShapesCollide(const btCollisionShape* A, const btCollisionShape* B)
{
    const FShapeRef RefA{static_cast<FPhysicsBody*>(A->getUserPointer()), A->getUserIndex()};
    const FShapeRef RefB{static_cast<FPhysicsBody*>(B->getUserPointer()), B->getUserIndex()};
    const FPhysicsShape* ShapeA = GetShape(RefA);
    const FPhysicsShape* ShapeB = GetShape(RefB);
    return ShapeA == nullptr || ShapeB == nullptr || ShapesCollide(*ShapeA, *ShapeB);
}

// Sets the contact's friction and restitution from the two shapes' materials, and records which shapes touch in
// the point's part ids (read back when the step's hits are collected).
bool OnContactAdded(btManifoldPoint& Point, const btCollisionObjectWrapper* Wrapper0, int, int,
                    const btCollisionObjectWrapper* Wrapper1, int, int)
{
    const FShapeRef Ref0 = FindShape(Wrapper0);
    const FShapeRef Ref1 = FindShape(Wrapper1);
    // CollectHitEvents uses these as shape indices. A side with no engine shape gets -1, which the
    // range check there skips.
    Point.m_partId0 = Ref0.Index;
    Point.m_partId1 = Ref1.Index;
    const FPhysicsShape* Shape0 = GetShape(Ref0);
    const FPhysicsShape* Shape1 = GetShape(Ref1);
    if (Shape0 != nullptr && Shape1 != nullptr)
    {
        const FPhysicsMaterialData& A = Shape0->Material;
        const FPhysicsMaterialData& B = Shape1->Material;
        // Replaces the value Bullet worked out for the point. Each material passes its combine
        // mode and whether that mode is an override, since the two may ask for different modes.
        Point.m_combinedFriction = static_cast<btScalar>(
            CombineMaterialValue(A.Friction, A.FrictionCombineMode, A.bOverrideFrictionCombineMode, B.Friction,
                                 B.FrictionCombineMode, B.bOverrideFrictionCombineMode));
        Point.m_combinedRestitution = static_cast<btScalar>(
            CombineMaterialValue(A.Restitution, A.RestitutionCombineMode, A.bOverrideRestitutionCombineMode,
                                 B.Restitution, B.RestitutionCombineMode, B.bOverrideRestitutionCombineMode));
    }
    return false;
}

// Bullet keeps these callbacks in globals, so the scenes of a process share them. The initialiser
// of a local static runs once even when scenes are constructed on several threads, and later calls
// do nothing.
void InstallSolverCallbacks()
{
    static const bool bInstalled = []
    {
        gContactAddedCallback = &OnContactAdded;
        gCompoundChildShapePairCallback = &ChildShapesCollide;
        gCompoundCompoundChildShapePairCallback = &ChildShapesCollide;
        return true;
    }();
    (void)bInstalled;
}

// Collects the collision object behind each broadphase box that the query box meets. Out must be
// set before the test runs; returning true asks for the next one.
struct FAabbCollector : btBroadphaseAabbCallback
{
    std::vector<btCollisionObject*>* Out = nullptr;
    bool process(const btBroadphaseProxy* Proxy) override
    {
        Out->push_back(static_cast<btCollisionObject*>(Proxy->m_clientObject));
        return true;
    }
};

// Fills in what Bullet's tree walk reads from a ray callback: the inverse direction, its signs and
// the length. Out must be set before the test runs.
struct FRayCollector : btBroadphaseRayCallback
{
    std::vector<btCollisionObject*>* Out = nullptr;
    FRayCollector(const btVector3& From, const btVector3& To)
    {
        const btVector3 Direction = (To - From).normalized();
        for (int Axis = 0; Axis < 3; ++Axis)
        {
            // An axis the ray does not move along gets a huge inverse in place of a division by
            // zero. For a ray along +X the inverses are 1, BT_LARGE_FLOAT and BT_LARGE_FLOAT.
            m_rayDirectionInverse[Axis] = Direction[Axis] == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / Direction[Axis];
        }
        m_signs[0] = m_rayDirectionInverse[0] < 0.0f;
        m_signs[1] = m_rayDirectionInverse[1] < 0.0f;
        m_signs[2] = m_rayDirectionInverse[2] < 0.0f;
        // The unit direction dotted with the whole segment is its length in metres: from the
        // origin to (3, 4, 0) it is 0.6 * 3 + 0.8 * 4 = 5. From and To must differ, or there is no
        // direction to normalise.
        m_lambda_max = Direction.dot(To - From);
    }
    bool process(const btBroadphaseProxy* Proxy) override
    {
        Out->push_back(static_cast<btCollisionObject*>(Proxy->m_clientObject));
        return true;
    }
};

// Keeps the nearest hit of one shape's ray test, with its world normal and triangle.
// ShapeTransform must be set first, because a normal given in the shape's space is rotated by it.
struct FClosestRay : btCollisionWorld::RayResultCallback
{
    btVector3 NormalWorld;
    int TriangleIndex = -1;
    const btTransform* ShapeTransform = nullptr;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& Result, bool bNormalInWorldSpace) override
    {
        m_closestHitFraction = Result.m_hitFraction;
        m_collisionObject = Result.m_collisionObject;
        NormalWorld =
            bNormalInWorldSpace ? Result.m_hitNormalLocal : ShapeTransform->getBasis() * Result.m_hitNormalLocal;
        TriangleIndex = Result.m_localShapeInfo != nullptr ? Result.m_localShapeInfo->m_triangleIndex : -1;
        // Bullet takes the returned fraction as its new limit, so farther hits are not reported
        // after this one.
        return Result.m_hitFraction;
    }
};

// A mesh shape's inner (unscaled) mesh and its scale.
const FTriangleMeshGeometry* GetMesh(const FImplicitObject& Geometry, FVector& OutScale)
{
    // Written even when the result is null, so a caller may pass the same variable to several
    // lookups. The Scaled case alone changes it; an instanced mesh is used at scale one.
    OutScale = FVector::OneVector;
    switch (Geometry.GetType())
    {
    case EImplicitObjectType::TriangleMesh:
        return Geometry.GetTriangleMesh();
    case EImplicitObjectType::Instanced:
        return Geometry.GetInner()->GetType() == EImplicitObjectType::TriangleMesh
                   ? Geometry.GetInner()->GetTriangleMesh()
                   : nullptr;
    case EImplicitObjectType::Scaled:
        OutScale = Geometry.GetScale();
        return Geometry.GetInner()->GetType() == EImplicitObjectType::TriangleMesh
                   ? Geometry.GetInner()->GetTriangleMesh()
                   : nullptr;
    default:
        return nullptr;
    }
}

// A hull shape's inner hull and its scale.
const FConvexHullGeometry* GetHull(const FImplicitObject& Geometry, FVector& OutScale)
{
    OutScale = FVector::OneVector;
    switch (Geometry.GetType())
    {
    case EImplicitObjectType::Convex:
        return Geometry.GetConvex();
    case EImplicitObjectType::Instanced:
        return Geometry.GetInner()->GetConvex();
    case EImplicitObjectType::Scaled:
        OutScale = Geometry.GetScale();
        return Geometry.GetInner()->GetConvex();
    default:
        return nullptr;
    }
}

FVector MeshVertex(const FTriangleMeshGeometry& Mesh, std::uint32_t Index)
{
    const FFloatVertex& V = Mesh.Vertices[Index];
    return FVector(V.X, V.Y, V.Z);
}

// Calls Visit(A, B, C) (cm, mesh-local with scale applied) for every triangle whose box meets the local box
// [Min, Max] (cm, scaled space); Visit returns false to stop.
template <typename FVisit>
void ForEachMeshTriangle(const FTriangleMeshGeometry& Mesh, const FVector& Scale, const FVector& Min,
                         const FVector& Max, FVisit&& Visit)
{
    // Adapts Bullet's triangle callback to Visit. The vertices are fetched from the engine mesh by
    // triangle index and not taken from Bullet's own array, so Visit gets them in cm with the
    // scale applied.
    struct FCallback : btTriangleCallback
    {
        const FTriangleMeshGeometry* Mesh = nullptr;
        FVector Scale;
        FVisit* Visit = nullptr;
        bool bStopped = false;
        void processTriangle(btVector3*, int, int TriangleIndex) override
        {
            // Bullet's walk cannot be ended from the callback, so once Visit has returned false
            // the remaining triangles are passed over here.
            if (bStopped)
            {
                return;
            }
            const FVector A = MeshVertex(*Mesh, Mesh->GetIndex(TriangleIndex, 0)) * Scale;
            const FVector B = MeshVertex(*Mesh, Mesh->GetIndex(TriangleIndex, 1)) * Scale;
            const FVector C = MeshVertex(*Mesh, Mesh->GetIndex(TriangleIndex, 2)) * Scale;
            bStopped = !(*Visit)(A, B, C);
        }
    } Callback;
    Callback.Mesh = &Mesh;
    Callback.Scale = Scale;
    Callback.Visit = &Visit;
    // The tree is in unscaled metres: undo the scale on the box (a mirrored axis swaps its ends).
    FVector P = Min / Scale;
    // For example, X from -10 to 20 under a scale of -2 gives 5 and -10, which the min and max
    // below put in order as -10 to 5. Each scale component has to be non-zero.
    FVector Q = Max / Scale;
    const FVector InnerMin(std::min(P.X, Q.X), std::min(P.Y, Q.Y), std::min(P.Z, Q.Z));
    const FVector InnerMax(std::max(P.X, Q.X), std::max(P.Y, Q.Y), std::max(P.Z, Q.Z));
    // The extra 1e-4 m (0.01 cm) on each side keeps triangles that lie right on a face of the box
    // from being lost to float rounding.
    Mesh.Cooked->Shape->processAllTriangles(&Callback, ToBulletPosition(InnerMin) - btVector3(1e-4f, 1e-4f, 1e-4f),
                                            ToBulletPosition(InnerMax) + btVector3(1e-4f, 1e-4f, 1e-4f));
}

// Penetration (cm, > 0) or separation (< 0) of two convex solver shapes.
double ConvexSignedDepth(const btConvexShape* A, const btTransform& TransformA, const btConvexShape* B,
                         const btTransform& TransformB, btVector3* OutNormalOnB = nullptr)
{
    // GJK finds the distance while the shapes are apart; when they overlap, the penetration solver
    // works out depth and normal. Both helpers are made for each call, so no state carries over
    // from one pair to the next.
    btVoronoiSimplexSolver Simplex;
    btGjkEpaPenetrationDepthSolver Depth;
    btGjkPairDetector Detector(A, B, &Simplex, &Depth);
    btGjkPairDetector::ClosestPointInput Input;
    Input.m_transformA = TransformA;
    Input.m_transformB = TransformB;
    btPointCollector Output;
    Detector.getClosestPoints(Input, Output, nullptr);
    if (!Output.m_hasResult)
    {
        // With no result the pair counts as apart: callers look for a depth of at least 0, so a
        // fixed negative value is enough. OutNormalOnB is then left as it was.
        return -1.0;
    }
    if (OutNormalOnB != nullptr)
    {
        *OutNormalOnB = Output.m_normalOnBInWorld;
    }
    // Bullet's distance is in metres and negative inside: -0.02 becomes a depth of 2 cm, and 0.05
    // becomes -5.
    return -static_cast<double>(Output.m_distance) * CentimetresPerMetre;
}

// Per-thread buffers for the candidate lists of queries, so a query allocates nothing once they have grown; a
// query nested in another's filter gets buffers of its own.
struct FQueryScratch
{
    std::vector<btCollisionObject*> Objects;
    std::vector<std::int32_t> Shapes;
    bool bInUse = false;
};

// Lends a query its candidate buffers for as long as the lease lives. References from Objects and
// Shapes must not be kept beyond it, because the next query on the thread may clear and refill the
// same vectors.
class FScratchLease
{
public:
    FScratchLease()
    {
        static thread_local FQueryScratch Shared;
        // A filter may start a query while the outer one is still walking its lists. The inner
        // lease finds the flag set and uses Own, so the outer lists are not cleared under the
        // loop.
        if (!Shared.bInUse)
        {
            Scratch = &Shared;
            Shared.bInUse = true;
        }
        else
        {
            Scratch = &Own;
        }
        Scratch->Objects.clear();
        Scratch->Shapes.clear();
    }
    ~FScratchLease()
    {
        // The lease that took the shared buffers is the one to hand them back; a nested one
        // clearing the flag would release them while the outer query still reads them.
        if (Scratch != &Own)
        {
            Scratch->bInUse = false;
        }
    }
    FScratchLease(const FScratchLease&) = delete;
    FScratchLease& operator=(const FScratchLease&) = delete;
    std::vector<btCollisionObject*>& Objects() { return Scratch->Objects; }
    std::vector<std::int32_t>& Shapes() { return Scratch->Shapes; }

private:
    FQueryScratch Own;
    FQueryScratch* Scratch = nullptr;
};

btTransform ToSolver(const FTransform& Transform)
{
    return ToBulletTransform(Transform.GetRotation(), Transform.GetLocation());
}
} // namespace

// The world refers to its parts by raw pointer, so they are built first and have to outlive it.
// The dispatcher in turn needs the configuration.
FPhysicsScene::FPhysicsScene()
{
    InstallSolverCallbacks();
    Configuration = std::make_unique<btDefaultCollisionConfiguration>();
    Dispatcher = std::make_unique<btCollisionDispatcher>(Configuration.get());
    Broadphase = std::make_unique<btDbvtBroadphase>();
    Solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    World = std::make_unique<btDiscreteDynamicsWorld>(Dispatcher.get(), Broadphase.get(), Solver.get(),
                                                      Configuration.get());
    World->setGravity(btVector3(0.0f, 0.0f, static_cast<btScalar>(-GravityCentimetres * MetresPerCentimetre)));
    // Static bodies are re-bounded explicitly when they move, so the step refreshes moving bodies only.
    World->setForceUpdateAllAabbs(false);
    World->getSolverInfo().m_numIterations = SolverIterations;
}

// Each body leaves the world before it is freed, since the world holds raw pointers to the bodies'
// solver objects.
FPhysicsScene::~FPhysicsScene()
{
    FScopeLock Lock(SceneLock);
    for (std::unique_ptr<FPhysicsBody>& Body : Bodies)
    {
        RemoveFromWorld(*Body);
    }
    Bodies.clear();
}

// Does nothing for a body that is already in the world or has no solver shape, so the edit methods
// can call it after a rebuild without checking.
void FPhysicsScene::AddToWorld(FPhysicsBody& Body)
{
    if (!Body.bInWorld && Body.Solver->getCollisionShape() != nullptr)
    {
        World->addRigidBody(Body.Solver.get());
        if (Body.Type == EParticleType::Rigid)
        {
            // addRigidBody sets the body's gravity from the world's, so the mass is applied after
            // it and has the last word.
            Body.ApplyMassToSolver();
        }
        Body.bInWorld = true;
    }
}

// A body that is not in the world is left alone, so callers need not track that. Removal also
// drops the body's pairs and their cached contacts.
void FPhysicsScene::RemoveFromWorld(FPhysicsBody& Body)
{
    if (Body.bInWorld)
    {
        World->removeRigidBody(Body.Solver.get());
        Body.bInWorld = false;
    }
}

// Needed after a static body's shapes change: the step refreshes moving bodies only, and the
// broadphase would go on using the old box.
void FPhysicsScene::RefreshBounds(FPhysicsBody& Body)
{
    if (Body.bInWorld)
    {
        World->updateSingleAabb(Body.Solver.get());
    }
}

// The search keeps each body in the list once, so Step applies its writes once. No lock is taken
// here, while Step and DestroyBody touch the list under MarshalMutex, so callers must hold that
// mutex.
void FPhysicsScene::MarkStaged(FPhysicsBody& Body)
{
    if (std::find(StagedBodies.begin(), StagedBodies.end(), &Body) == StagedBodies.end())
    {
        StagedBodies.push_back(&Body);
    }
}

// Makes a body, puts it in the world and returns a pointer that the scene still owns; it stays
// valid until DestroyBody or the end of the scene. Returns null when no shape with geometry is
// left or the transform holds NaN.
FPhysicsBody* FPhysicsScene::CreateBody(const FPhysicsBodySettings& Settings, std::vector<FPhysicsShape> Shapes)
{
    // Dropping shapes moves later ones down: of three shapes whose second has no geometry, the
    // third ends up at index 1.
    std::erase_if(Shapes, [](const FPhysicsShape& Shape) { return !Shape.Geometry; });
    if (Shapes.empty() || Settings.Transform.ContainsNaN())
    {
        return nullptr;
    }
    FScopeLock Lock(SceneLock);
    // Ids count up and are not handed out again, so the id of a destroyed body finds nothing
    // rather than a newer body.
    const std::uint64_t Id = NextBodyId++;
    std::unique_ptr<FPhysicsBody> Body(new FPhysicsBody(*this, Id, Settings, std::move(Shapes)));
    FPhysicsBody* Raw = Body.get();
    AddToWorld(*Raw);
    Bodies.push_back(std::move(Body));
    BodiesById[Id] = Raw;
    // Step walks this list for forces, results and publishing, so static bodies cost it nothing
    // there.
    if (Raw->Type != EParticleType::Static)
    {
        MovingBodies.push_back(Raw);
    }
    return Raw;
}

// Takes the body out of the lists that refer to it and frees it last. Null is accepted and
// ignored.
void FPhysicsScene::DestroyBody(FPhysicsBody* Body)
{
    if (Body == nullptr)
    {
        return;
    }
    FScopeLock Lock(SceneLock);
    RemoveFromWorld(*Body);
    {
        // A body left in this list would be used by the next Step after it was freed. The mutex is
        // taken inside SceneLock, the same order as in Step.
        std::lock_guard Guard(MarshalMutex);
        std::erase(StagedBodies, Body);
    }
    BodiesById.erase(Body->UniqueId);
    std::erase(MovingBodies, Body);
    // This frees the body, so the lines above, which still read it, have to come first.
    std::erase_if(Bodies, [Body](const std::unique_ptr<FPhysicsBody>& Owned) { return Owned.get() == Body; });
}

// Returns the new shape's index, or -1 when it has no geometry. A static compound in the world is
// extended where it is; any other body is taken out, rebuilt and put back.
std::int32_t FPhysicsScene::AddShape(FPhysicsBody& Body, FPhysicsShape Shape)
{
    if (!Shape.Geometry)
    {
        return -1;
    }
    FScopeLock Lock(SceneLock);
    if (Body.Type == EParticleType::Static && Body.Compound && Body.bInWorld)
    {
        // A static compound grows in place: the tree takes the child, the broadphase the new bounds.
        const auto Index = static_cast<std::int32_t>(Body.Shapes.size());
        FBulletShape Made = CreateBulletShape(*Shape.Geometry);
        // FindShape and ChildShapesCollide trace contacts back to the engine shape through this
        // pointer and index.
        Made.Shape->setUserPointer(&Body);
        Made.Shape->setUserIndex(Index);
        // Both lists need their new entry before ComputeChildTransform is asked for Index.
        // SolverShapes owns the solver shape, while the compound stores a raw pointer to it.
        Body.Shapes.push_back(std::move(Shape));
        Body.SolverShapes.push_back({std::move(Made.Shape), Made.OffsetRotation, Made.OffsetTranslation});
        Body.Compound->addChildShape(Body.ComputeChildTransform(static_cast<std::size_t>(Index)),
                                     Body.SolverShapes.back().Shape.get());
        // The cache has one entry per shape, in the same order. While it is valid it must grow
        // with the shapes, or the new index would have no frame; an invalid one is left as it is.
        if (Body.bShapeWorldCacheValid)
        {
            Body.ShapeWorldCache.push_back(Body.ComputeShapeWorld(Index));
        }
        RefreshBounds(Body);
        return Index;
    }
    // The solver shape is exchanged while the body is outside the world, so no pair refers to the
    // old one. The pose, and for rigid bodies the mass, are set again on the way back in.
    RemoveFromWorld(Body);
    Body.Shapes.push_back(std::move(Shape));
    Body.RebuildSolverShapes();
    Body.ApplyCcd();
    Body.PushPoseToSolver();
    AddToWorld(Body);
    return Body.GetShapeCount() - 1;
}

// Replaces one shape's geometry and local transform and keeps its index. Returns false, with
// nothing changed, for null geometry, an index out of range or a transform with NaN.
bool FPhysicsScene::UpdateShape(FPhysicsBody& Body, std::int32_t ShapeIndex,
                                std::shared_ptr<const FImplicitObject> Geometry, const FTransform& LocalTransform)
{
    if (!Geometry || ShapeIndex < 0 || ShapeIndex >= Body.GetShapeCount() || LocalTransform.ContainsNaN())
    {
        return false;
    }
    FScopeLock Lock(SceneLock);
    FPhysicsShape& Shape = Body.Shapes[static_cast<std::size_t>(ShapeIndex)];
    Shape.Geometry = std::move(Geometry);
    // The rotation is normalised, and any scale in the given transform is dropped.
    Shape.LocalTransform = FTransform(LocalTransform.GetRotation().GetNormalized(), LocalTransform.GetLocation());
    if (Body.Type == EParticleType::Static && Body.Compound && Body.bInWorld)
    {
        // One child of a static compound is replaced in place; pairs are rebuilt against the new child.
        const auto Index = static_cast<std::size_t>(ShapeIndex);
        FBulletShape Made = CreateBulletShape(*Shape.Geometry);
        Made.Shape->setUserPointer(&Body);
        Made.Shape->setUserIndex(ShapeIndex);
        btCompoundShapeChild& Child = Body.Compound->getChildList()[ShapeIndex];
        // The child takes the raw pointer here, before Made.Shape is moved from below. Type and
        // margin are copies that the compound keeps beside the pointer, so they have to change
        // with it.
        Child.m_childShape = Made.Shape.get();
        Child.m_childShapeType = Made.Shape->getShapeType();
        Child.m_childMargin = Made.Shape->getMargin();
        Body.SolverShapes[Index] = {std::move(Made.Shape), Made.OffsetRotation, Made.OffsetTranslation};
        // Comes after the child has its new shape, since its tree entry is computed from that
        // shape's bounds. The last argument also recomputes the bounds of the whole compound.
        Body.Compound->updateChildTransform(ShapeIndex, Body.ComputeChildTransform(Index), true);
        if (Body.bShapeWorldCacheValid)
        {
            Body.ShapeWorldCache[Index] = Body.ComputeShapeWorld(ShapeIndex);
        }
        // Cached collision algorithms may still refer to the old child. Cleaning drops them but
        // keeps the pairs, so the next step makes new ones.
        World->getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(Body.Solver->getBroadphaseHandle(),
                                                                               Dispatcher.get());
        RefreshBounds(Body);
        return true;
    }
    RemoveFromWorld(Body);
    Body.RebuildSolverShapes();
    Body.ApplyCcd();
    Body.PushPoseToSolver();
    AddToWorld(Body);
    return true;
}

// Changes what one shape collides with and leaves its geometry alone. An index out of range is
// ignored.
void FPhysicsScene::UpdateShapeCollision(FPhysicsBody& Body, std::int32_t ShapeIndex, ECollisionEnabled Enabled,
                                         ECollisionChannel ObjectType, const FCollisionResponseContainer& Responses)
{
    if (ShapeIndex < 0 || ShapeIndex >= Body.GetShapeCount())
    {
        return;
    }
    FScopeLock Lock(SceneLock);
    FPhysicsShape& Shape = Body.Shapes[static_cast<std::size_t>(ShapeIndex)];
    Shape.CollisionEnabled = Enabled;
    Shape.ObjectType = ObjectType;
    Shape.Responses = Responses;
    // Pairs already in contact are re-judged from scratch.
    if (Body.bInWorld)
    {
        // Dropping the cached algorithms also drops their contact points, which were made under
        // the old responses.
        World->getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(Body.Solver->getBroadphaseHandle(),
                                                                               Dispatcher.get());
    }
}

// No rebuild is needed: OnContactAdded reads the material through the body each time Bullet
// reports a point to it.
void FPhysicsScene::UpdateShapeMaterial(FPhysicsBody& Body, std::int32_t ShapeIndex,
                                        const FPhysicsMaterialData& Material)
{
    if (ShapeIndex >= 0 && ShapeIndex < Body.GetShapeCount())
    {
        FScopeLock Lock(SceneLock);
        Body.Shapes[static_cast<std::size_t>(ShapeIndex)].Material = Material;
    }
}

void FPhysicsScene::SetShapeNotifyHits(FPhysicsBody& Body, std::int32_t ShapeIndex, bool bNotify)
{
    if (ShapeIndex >= 0 && ShapeIndex < Body.GetShapeCount())
    {
        FScopeLock Lock(SceneLock);
        Body.Shapes[static_cast<std::size_t>(ShapeIndex)].bNotifyRigidBodyCollision = bNotify;
    }
}

// Later shapes move down: with owners A, B, A, removing A leaves B's shape at index 0, so indices
// stored for this body go stale. A body left without shapes stays in the scene but out of the
// world.
void FPhysicsScene::RemoveShapesOwnedBy(FPhysicsBody& Body, const UPrimitiveComponent* Component)
{
    FScopeLock Lock(SceneLock);
    RemoveFromWorld(Body);
    std::erase_if(Body.Shapes, [Component](const FPhysicsShape& Shape) { return Shape.OwnerComponent == Component; });
    Body.RebuildSolverShapes();
    if (!Body.Shapes.empty())
    {
        Body.ApplyCcd();
        Body.PushPoseToSolver();
        AddToWorld(Body);
    }
}

// Gives null for an id that was not issued or whose body is gone. The lock covers the lookup, not
// the later use of the pointer.
FPhysicsBody* FPhysicsScene::FindBody(std::uint64_t UniqueId) const
{
    FScopeLock Lock(SceneLock);
    const auto Found = BodiesById.find(UniqueId);
    return Found == BodiesById.end() ? nullptr : Found->second;
}

std::int32_t FPhysicsScene::GetBodyCount() const
{
    FScopeLock Lock(SceneLock);
    return static_cast<std::int32_t>(Bodies.size());
}

// Returns a handle for RemovePreStepCallback. Handles count up, so an old one does not match a
// newer callback.
std::int32_t FPhysicsScene::AddPreStepCallback(FPreStepCallback Callback)
{
    FScopeLock Lock(SceneLock);
    const std::int32_t Handle = NextCallbackHandle++;
    PreStepCallbacks.emplace_back(Handle, std::move(Callback));
    return Handle;
}

// An unknown handle does nothing. When called from inside a pre-step callback, the removed entry
// still runs in that step if its turn is yet to come, since Step walks a copy.
void FPhysicsScene::RemovePreStepCallback(std::int32_t Handle)
{
    FScopeLock Lock(SceneLock);
    std::erase_if(PreStepCallbacks, [Handle](const auto& Entry) { return Entry.first == Handle; });
}

// Leaves work for the next Step to run. It takes MarshalMutex and not SceneLock, so the caller
// does not wait for the solver; empty functions are dropped here so that Step can call each entry
// unchecked.
void FPhysicsScene::EnqueueCommand(std::function<void()> Command)
{
    if (Command)
    {
        std::lock_guard Guard(MarshalMutex);
        QueuedCommands.push_back(std::move(Command));
    }
}

// Hands over the events gathered since the last call, oldest step first, and leaves the list
// empty.
std::vector<FPhysicsHitEvent> FPhysicsScene::TakeHitEvents()
{
    std::lock_guard Guard(MarshalMutex);
    std::vector<FPhysicsHitEvent> Events;
    Events.swap(PendingHitEvents);
    return Events;
}

// Requests can raise the count but not lower it: from 10, a request for 4 leaves 10, one for 20
// gives 20 and one for 300 is cut to 255.
void FPhysicsScene::RequestSolverIterations(std::int32_t Iterations)
{
    FScopeLock Lock(SceneLock);
    SolverIterations = std::clamp(std::max(SolverIterations, Iterations), 1, 255);
    World->getSolverInfo().m_numIterations = SolverIterations;
}

// Advances the scene by one step with SceneLock held to the end, so queries and edits from other
// threads wait. Commands and callbacks run inside that lock, on the stepping thread.
void FPhysicsScene::Step(double DeltaSeconds)
{
    // The negated comparison also catches NaN, for which > is false; infinity is caught by
    // isfinite.
    if (!(DeltaSeconds > 0.0) || !std::isfinite(DeltaSeconds))
    {
        return;
    }
    FScopeLock Lock(SceneLock);
    // Rigid bodies get their damping set anew when the step length differs from the last one;
    // steps of equal length skip the loop.
    if (DeltaSeconds != LastStepSeconds)
    {
        LastStepSeconds = DeltaSeconds;
        for (FPhysicsBody* Body : MovingBodies)
        {
            if (Body->Type == EParticleType::Rigid)
            {
                Body->ApplyDamping();
            }
        }
    }
    std::vector<std::function<void()>> Commands;
    {
        std::lock_guard Guard(MarshalMutex);
        // Staged writes go in before the commands, so a command works on bodies that already have
        // them.
        for (FPhysicsBody* Body : StagedBodies)
        {
            Body->ApplyStagedWrites(Body->Staged);
        }
        StagedBodies.clear();
        // Swapping the queue out lets the commands run with MarshalMutex released, so a command
        // may call EnqueueCommand; what it adds waits for the next step.
        Commands.swap(QueuedCommands);
    }
    for (const std::function<void()>& Command : Commands)
    {
        Command();
    }
    // A copy, because a callback may add or remove callbacks, which would upset a loop over the
    // member itself.
    const std::vector<std::pair<std::int32_t, FPreStepCallback>> Callbacks = PreStepCallbacks;
    for (const auto& Entry : Callbacks)
    {
        // SimulatedTime is still the time at the start of this step; it moves on after the solver
        // has run.
        Entry.second(DeltaSeconds, SimulatedTime);
    }
    for (FPhysicsBody* Body : MovingBodies)
    {
        if (Body->Type != EParticleType::Rigid || !Body->bInWorld)
        {
            continue;
        }
        if (!Body->Acceleration.IsNearlyZero(0.0))
        {
            // Force is mass times acceleration, in newtons: 980 cm/s^2 on 2 kg gives 980 * 0.01 *
            // 2 = 19.6 N.
            Body->Solver->applyCentralForce(ToBulletVector(Body->Acceleration * (MetresPerCentimetre * Body->Mass)));
        }
        if (!Body->Torque.IsNearlyZero(0.0))
        {
            // Torque holds a length squared, so cm become metres twice, hence 1e-4: 50000 kg
            // cm^2/s^2 becomes 5 N m.
            Body->Solver->applyTorque(ToBulletVector(Body->Torque * 1e-4));
        }
    }
    // With 0 substeps Bullet takes one step of exactly this length, rather than splitting it into
    // fixed ones and carrying a remainder over.
    World->stepSimulation(static_cast<btScalar>(DeltaSeconds), 0, static_cast<btScalar>(DeltaSeconds));
    for (FPhysicsBody* Body : MovingBodies)
    {
        if (Body->Type == EParticleType::Rigid)
        {
            // A sleeping body is not read back from the solver; its velocities are set to zero
            // instead.
            if (Body->bInWorld && Body->Solver->getActivationState() != ISLAND_SLEEPING)
            {
                Body->PullFromSolver();
            }
            else if (Body->Solver->getActivationState() == ISLAND_SLEEPING)
            {
                Body->V = FVector::ZeroVector;
                Body->W = FVector::ZeroVector;
            }
            // Both last for one step. They are cleared for bodies outside the world too, so old
            // input does not act when such a body returns.
            Body->Acceleration = FVector::ZeroVector;
            Body->Torque = FVector::ZeroVector;
        }
    }
    // Has to run before the mutex below is taken, because it locks MarshalMutex itself.
    CollectHitEvents();
    SimulatedTime += DeltaSeconds;
    ++StepCount;
    std::lock_guard Guard(MarshalMutex);
    // Publishing the moving bodies under one lock lets a reader that holds MarshalMutex see them
    // all from the same step.
    for (FPhysicsBody* Body : MovingBodies)
    {
        Body->PublishGameView();
    }
}

// Turns the solver's contact manifolds into hit events. A manifold between two compounds can mix
// points of several shape pairs, so points are first summed by pair, and then each pair gives an
// event to each side that asked for one.
void FPhysicsScene::CollectHitEvents()
{
    struct FPairSum
    {
        int Shape0 = -1;
        int Shape1 = -1;
        btVector3 Impulse{0.0f, 0.0f, 0.0f};
        const btManifoldPoint* Deepest = nullptr;
    };
    std::vector<FPairSum> Pairs;
    std::vector<FPhysicsHitEvent> Events;
    const int ManifoldCount = Dispatcher->getNumManifolds();
    for (int ManifoldIndex = 0; ManifoldIndex < ManifoldCount; ++ManifoldIndex)
    {
        const btPersistentManifold* Manifold = Dispatcher->getManifoldByIndexInternal(ManifoldIndex);
        auto* Body0 = static_cast<FPhysicsBody*>(Manifold->getBody0()->getUserPointer());
        auto* Body1 = static_cast<FPhysicsBody*>(Manifold->getBody1()->getUserPointer());
        if (Body0 == nullptr || Body1 == nullptr || Manifold->getNumContacts() == 0)
        {
            continue;
        }
        Pairs.clear();
        for (int PointIndex = 0; PointIndex < Manifold->getNumContacts(); ++PointIndex)
        {
            const btManifoldPoint& Point = Manifold->getContactPoint(PointIndex);
            // Bullet also keeps points that are close but not touching. One with no impulse and a
            // positive distance is such a point; a contact with zero impulse but no gap still
            // counts.
            if (Point.getAppliedImpulse() <= 0.0f && Point.getDistance() > 0.0f)
            {
                continue;
            }
            // Drops points for which OnContactAdded found no shape (-1) and indices past the
            // body's current shapes, so the GetShape calls below stay in range.
            if (Point.m_partId0 < 0 || Point.m_partId0 >= Body0->GetShapeCount() || Point.m_partId1 < 0 ||
                Point.m_partId1 >= Body1->GetShapeCount())
            {
                continue;
            }
            auto Found = std::find_if(Pairs.begin(), Pairs.end(),
                                      [&Point](const FPairSum& Pair)
                                      { return Pair.Shape0 == Point.m_partId0 && Pair.Shape1 == Point.m_partId1; });
            if (Found == Pairs.end())
            {
                Pairs.push_back({Point.m_partId0, Point.m_partId1, btVector3(0.0f, 0.0f, 0.0f), &Point});
                Found = Pairs.end() - 1;
            }
            // Summed as vectors, so pushes along opposite normals cancel. The normal points from
            // body 1 to body 0, which makes the sum the push on body 0. Friction impulses are not
            // part of it.
            Found->Impulse += Point.m_normalWorldOnB * Point.getAppliedImpulse();
            // Distance is negative inside, so the smallest is the deepest. The kept pointer stays
            // valid because the manifolds do not change during this loop.
            if (Point.getDistance() < Found->Deepest->getDistance())
            {
                Found->Deepest = &Point;
            }
        }
        for (const FPairSum& Pair : Pairs)
        {
            const FPhysicsShape& Shape0 = Body0->GetShape(Pair.Shape0);
            const FPhysicsShape& Shape1 = Body1->GetShape(Pair.Shape1);
            // A distance of -0.015 m gives 1.5 cm; a point that is still slightly apart but
            // carries an impulse gives 0.
            const double Penetration =
                std::max(0.0, -static_cast<double>(Pair.Deepest->getDistance())) * CentimetresPerMetre;
            // Impulses are N s; engine impulses kg cm/s.
            const FVector Impulse = FromBulletVector(Pair.Impulse) * CentimetresPerMetre;
            const FVector NormalOnB = FromBulletVector(Pair.Deepest->m_normalWorldOnB);
            // The event for shape 0 takes the point on B, the other shape's surface. Shape 1's
            // event below mirrors it, with the point on A and impulse and normal reversed; when
            // both shapes ask, the pair yields two events.
            if (Shape0.bNotifyRigidBodyCollision)
            {
                Events.push_back({Body0->UniqueId, Pair.Shape0, Shape0.OwnerComponent, Body1->UniqueId, Pair.Shape1,
                                  Shape1.OwnerComponent, Impulse,
                                  FromBulletPosition(Pair.Deepest->getPositionWorldOnB()), NormalOnB, Penetration});
            }
            if (Shape1.bNotifyRigidBodyCollision)
            {
                Events.push_back({Body1->UniqueId, Pair.Shape1, Shape1.OwnerComponent, Body0->UniqueId, Pair.Shape0,
                                  Shape0.OwnerComponent, -Impulse,
                                  FromBulletPosition(Pair.Deepest->getPositionWorldOnA()), -NormalOnB, Penetration});
            }
        }
    }
    if (!Events.empty())
    {
        std::lock_guard Guard(MarshalMutex);
        // Appended, so events of earlier steps that have not been taken yet are kept.
        PendingHitEvents.insert(PendingHitEvents.end(), Events.begin(), Events.end());
    }
}

// Appends the objects whose broadphase boxes meet [Min, Max] (cm). Those boxes are looser than the
// shapes, so callers still need an exact test. No lock is taken here; callers hold SceneLock.
void FPhysicsScene::GatherCandidates(const FVector& Min, const FVector& Max, std::vector<btCollisionObject*>& Out) const
{
    FAabbCollector Collector;
    Collector.Out = &Out;
    Broadphase->aabbTest(ToBulletPosition(Min), ToBulletPosition(Max), Collector);
}

// Finds the nearest accepted hit along the ray, or none. Each accepted hit shortens BestDistance,
// so later shapes are tested against a shorter ray; of two hits at the same distance the first
// found stays.
std::optional<FPhysicsQueryHit> FPhysicsScene::Raycast(const FVector& Start, const FVector& Direction, double Length,
                                                       const IPhysicsQueryFilter& Filter) const
{
    // Distances below are the ray's own parameter, which is in cm only if Direction is a unit
    // vector, hence the check of its squared length.
    if (Start.ContainsNaN() || Direction.ContainsNaN() || !std::isfinite(Length) || !(Length > 0.0) ||
        std::abs(Direction.SizeSquared() - 1.0) > 1e-6)
    {
        return std::nullopt;
    }
    FScopeLock Lock(SceneLock);
    const FVector End = Start + Direction * Length;
    const btVector3 From = ToBulletPosition(Start);
    const btVector3 To = ToBulletPosition(End);
    FScratchLease Scratch;
    std::vector<btCollisionObject*>& Candidates = Scratch.Objects();
    FRayCollector Collector(From, To);
    Collector.Out = &Candidates;
    Broadphase->rayTest(From, To, Collector);

    std::optional<FPhysicsQueryHit> Best;
    double BestDistance = Length;
    std::vector<std::int32_t>& ShapeIndices = Scratch.Shapes();
    for (btCollisionObject* Object : Candidates)
    {
        auto* Body = static_cast<FPhysicsBody*>(Object->getUserPointer());
        if (Filter.SkipsBody(*Body))
        {
            continue;
        }
        Body->GatherShapesAlongSegment(Start, End, ShapeIndices);
        for (std::int32_t Index : ShapeIndices)
        {
            const FPhysicsShape& Shape = Body->GetShape(Index);
            if (!Shape.IsQueryEnabled())
            {
                continue;
            }
            const FPhysicsBody::FShapeWorld& ShapeWorld = Body->GetShapeWorld(Index);
            // The point of the remaining ray nearest to the bounding sphere's centre. With a ray
            // from the origin along X, a centre at (50, 30, 0) and a radius of 20, Along is 50 and
            // the squared gap of 900 exceeds 400, so the shape is skipped before the filter is
            // asked.
            const double Along = std::clamp((ShapeWorld.Center - Start) | Direction, 0.0, BestDistance);
            if ((Start + Direction * Along - ShapeWorld.Center).SizeSquared() > ShapeWorld.Radius * ShapeWorld.Radius ||
                Filter.PreFilter(Shape, *Body) == EQueryHitType::None)
            {
                continue;
            }
            const FTransform& SolverFrame = ShapeWorld.Transform;
            std::optional<FRayHitLocal> Hit;
            std::int32_t Face = -1;
            const FImplicitObject& Geometry = *Shape.Geometry;
            FVector MeshScale;
            if (Geometry.GetType() == EImplicitObjectType::Box)
            {
                const FQuat& Rotation = SolverFrame.GetRotation();
                // The test runs in the box's own frame, centred on the origin with straight axes.
                // A rotation keeps lengths, so the distance needs no change, but the normal has to
                // be rotated back.
                Hit = RayBox(Rotation.UnrotateVector(Start - SolverFrame.GetLocation()),
                             Rotation.UnrotateVector(Direction), BestDistance,
                             (Geometry.GetBoxMax() - Geometry.GetBoxMin()) * 0.5);
                if (Hit)
                {
                    Hit->Normal = Rotation.RotateVector(Hit->Normal);
                }
            }
            else if (Geometry.GetType() == EImplicitObjectType::Sphere)
            {
                Hit = RaySphere(Start, Direction, BestDistance, SolverFrame.GetLocation(), Geometry.GetRadius());
            }
            else if (const FConvexHullGeometry* Hull = GetHull(Geometry, MeshScale))
            {
                // In the hull's unscaled frame the ray keeps its parameter; the normal goes back through the
                // inverse transpose of the scale.
                const FQuat& Rotation = SolverFrame.GetRotation();
                const FVector LocalStart = Rotation.UnrotateVector(Start - SolverFrame.GetLocation()) / MeshScale;
                const FVector LocalDirection = Rotation.UnrotateVector(Direction) / MeshScale;
                // With a scale of 2 on X, a ray from X = -10 towards a face at -2 has local start
                // -5, local direction 0.5 and local face -1: (-1 + 5) / 0.5 = 8, which is the
                // distance in world cm.
                Hit = RayConvex(LocalStart, LocalDirection, BestDistance, Hull->Planes);
                if (Hit && !Hit->bStartInside)
                {
                    Hit->Normal = Rotation.RotateVector(Hit->Normal / MeshScale).GetSafeNormal(0.0);
                }
                else if (Hit)
                {
                    Hit->Normal = -Direction;
                }
            }
            else
            {
                const btTransform ShapeTransform = ToSolver(SolverFrame);
                FClosestRay Result;
                Result.ShapeTransform = &ShapeTransform;
                // Limits Bullet to the part of the ray that can still win, with a slack of 1e-4
                // for float rounding: a best of 500 on a ray of 1000 gives 0.5001.
                Result.m_closestHitFraction = static_cast<btScalar>(std::min(1.0, BestDistance / Length + 1e-4));
                btCollisionWorld::rayTestSingle(
                    btTransform(btQuaternion::getIdentity(), From), btTransform(btQuaternion::getIdentity(), To),
                    Object, Body->SolverShapes[static_cast<std::size_t>(Index)].Shape.get(), ShapeTransform, Result);
                if (Result.hasHit())
                {
                    Hit = FRayHitLocal{static_cast<double>(Result.m_closestHitFraction) * Length,
                                       FromBulletVector(Result.NormalWorld).GetSafeNormal(0.0), false};
                    const FTriangleMeshGeometry* Mesh = GetMesh(Geometry, MeshScale);
                    if (Mesh != nullptr && Result.TriangleIndex >= 0 && Result.TriangleIndex < Mesh->GetTriangleCount())
                    {
                        // The exact answer from the mesh's own vertices, in doubles.
                        Face = Result.TriangleIndex;
                        const FVector A = SolverFrame.TransformPositionNoScale(
                            MeshVertex(*Mesh, Mesh->GetIndex(Face, 0)) * MeshScale);
                        const FVector B = SolverFrame.TransformPositionNoScale(
                            MeshVertex(*Mesh, Mesh->GetIndex(Face, 1)) * MeshScale);
                        const FVector C = SolverFrame.TransformPositionNoScale(
                            MeshVertex(*Mesh, Mesh->GetIndex(Face, 2)) * MeshScale);
                        // If the exact test misses, as it may at an edge where the two disagree,
                        // Bullet's own hit is kept.
                        if (std::optional<FRayHitLocal> Exact = RayTriangle(Start, Direction, Length, A, B, C))
                        {
                            Hit = Exact;
                        }
                    }
                    // The slack above and the exact test over the full Length can both give a hit
                    // beyond the current best; such a hit is dropped here.
                    if (Hit->Distance > BestDistance)
                    {
                        Hit.reset();
                    }
                }
            }
            // With no best yet, a hit at exactly Length still counts. PostFilter comes last, so it
            // is asked about hits that would become the new best, and a refused one does not
            // shorten the ray.
            if (!Hit || (Best && Hit->Distance >= BestDistance) ||
                Filter.PostFilter(Shape, *Body) == EQueryHitType::None)
            {
                continue;
            }
            FPhysicsQueryHit Result;
            Result.Body = Body;
            Result.ShapeIndex = Index;
            Result.Distance = Hit->Distance;
            Result.Time = Hit->Distance / Length;
            Result.Position = Start + Direction * Hit->Distance;
            Result.Normal = Hit->Normal;
            Result.FaceIndex = Face;
            Result.bStartPenetrating = Hit->bStartInside;
            Best = Result;
            BestDistance = Hit->Distance;
        }
    }
    return Best;
}

// Appends one hit per overlapping shape, so a body with several shapes may appear more than once.
// A half extent of zero is allowed; a negative one or NaN returns false.
bool FPhysicsScene::OverlapBox(const FVector& Center, const FVector& HalfExtent, const FQuat& Rotation,
                               const IPhysicsQueryFilter& Filter, std::vector<FPhysicsQueryHit>& Out) const
{
    if (Center.ContainsNaN() || HalfExtent.ContainsNaN() || Rotation.ContainsNaN() || HalfExtent.X < 0.0 ||
        HalfExtent.Y < 0.0 || HalfExtent.Z < 0.0)
    {
        return false;
    }
    FScopeLock Lock(SceneLock);
    const FQuat QueryRotation = Rotation.GetNormalized();
    const FVector AxisX = QueryRotation.GetAxisX() * HalfExtent.X;
    const FVector AxisY = QueryRotation.GetAxisY() * HalfExtent.Y;
    const FVector AxisZ = QueryRotation.GetAxisZ() * HalfExtent.Z;
    // Half size of the world-aligned box around the rotated one: half extents (10, 2, 2) turned 45
    // degrees about Z reach 10 * 0.707 + 2 * 0.707 = 8.49 along X.
    const FVector Reach(std::abs(AxisX.X) + std::abs(AxisY.X) + std::abs(AxisZ.X),
                        std::abs(AxisX.Y) + std::abs(AxisY.Y) + std::abs(AxisZ.Y),
                        std::abs(AxisX.Z) + std::abs(AxisY.Z) + std::abs(AxisZ.Z));
    FScratchLease Scratch;
    std::vector<btCollisionObject*>& Candidates = Scratch.Objects();
    GatherCandidates(Center - Reach, Center + Reach, Candidates);
    // Out may already hold hits from earlier calls, so the result compares against its size at
    // entry.
    const std::size_t Before = Out.size();
    std::unique_ptr<btBoxShape> QueryShape;
    std::vector<std::int32_t>& ShapeIndices = Scratch.Shapes();
    for (btCollisionObject* Object : Candidates)
    {
        auto* Body = static_cast<FPhysicsBody*>(Object->getUserPointer());
        if (Filter.SkipsBody(*Body))
        {
            continue;
        }
        Body->GatherShapes(Center - Reach, Center + Reach, ShapeIndices);
        for (std::int32_t Index : ShapeIndices)
        {
            const FPhysicsShape& Shape = Body->GetShape(Index);
            if (!Shape.IsQueryEnabled())
            {
                continue;
            }
            const FPhysicsBody::FShapeWorld& ShapeWorld = Body->GetShapeWorld(Index);
            const FVector InQuery = QueryRotation.UnrotateVector(ShapeWorld.Center - Center);
            // How far the shape's bounding centre lies outside the query box on each axis: a half
            // extent of 10 and a centre at 25 give 15. With a radius of 12, 225 exceeds 144, so
            // the shape cannot reach the box.
            const FVector Outside(std::max(std::abs(InQuery.X) - HalfExtent.X, 0.0),
                                  std::max(std::abs(InQuery.Y) - HalfExtent.Y, 0.0),
                                  std::max(std::abs(InQuery.Z) - HalfExtent.Z, 0.0));
            if (Outside.SizeSquared() > ShapeWorld.Radius * ShapeWorld.Radius)
            {
                continue;
            }
            const EQueryHitType Verdict = Filter.PreFilter(Shape, *Body);
            if (Verdict == EQueryHitType::None)
            {
                continue;
            }
            const FTransform& SolverFrame = ShapeWorld.Transform;
            const FImplicitObject& Geometry = *Shape.Geometry;
            bool bOverlaps = false;
            FVector MeshScale;
            if (Geometry.GetType() == EImplicitObjectType::Box)
            {
                bOverlaps = OverlapBoxes(Center, QueryRotation, HalfExtent, SolverFrame.GetLocation(),
                                         SolverFrame.GetRotation(), (Geometry.GetBoxMax() - Geometry.GetBoxMin()) * 0.5)
                                .has_value();
            }
            else if (Geometry.GetType() == EImplicitObjectType::Sphere)
            {
                const FVector Local = QueryRotation.UnrotateVector(SolverFrame.GetLocation() - Center);
                // The point of the box nearest to the sphere's centre; the two overlap, or just
                // touch, when it lies within the radius.
                const FVector Closest(std::clamp(Local.X, -HalfExtent.X, HalfExtent.X),
                                      std::clamp(Local.Y, -HalfExtent.Y, HalfExtent.Y),
                                      std::clamp(Local.Z, -HalfExtent.Z, HalfExtent.Z));
                bOverlaps = (Local - Closest).SizeSquared() <= Geometry.GetRadius() * Geometry.GetRadius();
            }
            else if (const FTriangleMeshGeometry* Mesh = GetMesh(Geometry, MeshScale))
            {
                // The query box in the mesh's frame: its bounds select triangles, the exact test runs in the
                // query box's own frame.
                const FQuat ToQuery = QueryRotation.Inverse() * SolverFrame.GetRotation();
                const FVector MeshOriginInQuery = QueryRotation.UnrotateVector(SolverFrame.GetLocation() - Center);
                const FQuat InMesh = SolverFrame.GetRotation().Inverse() * QueryRotation;
                const FVector CenterInMesh =
                    SolverFrame.GetRotation().UnrotateVector(Center - SolverFrame.GetLocation());
                const FVector MX = InMesh.GetAxisX() * HalfExtent.X;
                const FVector MY = InMesh.GetAxisY() * HalfExtent.Y;
                const FVector MZ = InMesh.GetAxisZ() * HalfExtent.Z;
                const FVector MeshReach(std::abs(MX.X) + std::abs(MY.X) + std::abs(MZ.X),
                                        std::abs(MX.Y) + std::abs(MY.Y) + std::abs(MZ.Y),
                                        std::abs(MX.Z) + std::abs(MY.Z) + std::abs(MZ.Z));
                ForEachMeshTriangle(*Mesh, MeshScale, CenterInMesh - MeshReach, CenterInMesh + MeshReach,
                                    [&](const FVector& A, const FVector& B, const FVector& C)
                                    {
                                        bOverlaps =
                                            OverlapBoxTriangle(HalfExtent, MeshOriginInQuery + ToQuery.RotateVector(A),
                                                               MeshOriginInQuery + ToQuery.RotateVector(B),
                                                               MeshOriginInQuery + ToQuery.RotateVector(C));
                                        // The first overlapping triangle settles the answer, so
                                        // the walk stops there.
                                        return !bOverlaps;
                                    });
            }
            else
            {
                // Made when the first shape needs it and reused for the rest of this query. The
                // zero margin keeps its corners sharp.
                if (!QueryShape)
                {
                    QueryShape = std::make_unique<btBoxShape>(ToBulletPosition(HalfExtent));
                    QueryShape->setMargin(0.0f);
                }
                // What is left after boxes, spheres and meshes has to be convex; the cast relies
                // on it.
                const auto* Convex =
                    static_cast<const btConvexShape*>(Body->SolverShapes[static_cast<std::size_t>(Index)].Shape.get());
                bOverlaps = ConvexSignedDepth(QueryShape.get(), ToBulletTransform(QueryRotation, Center), Convex,
                                              ToSolver(SolverFrame)) >= 0.0;
            }
            if (bOverlaps && Filter.PostFilter(Shape, *Body) != EQueryHitType::None)
            {
                FPhysicsQueryHit Hit;
                Hit.Body = Body;
                Hit.ShapeIndex = Index;
                // An overlap has no contact point, so Position is the query's centre, and Normal,
                // Distance and Time keep their defaults. HitType passes on the pre-filter's
                // verdict.
                Hit.Position = Center;
                Hit.HitType = Verdict;
                Out.push_back(Hit);
            }
        }
    }
    return Out.size() > Before;
}

// Moves a box or sphere from Start to End without turning it and returns the first accepted
// contact, or none. Input is checked and the cast shape built before the lock is taken, which
// keeps the locked part short.
std::optional<FPhysicsQueryHit> FPhysicsScene::Sweep(const FPhysicsQueryShape& QueryShape, const FQuat& Rotation,
                                                     const FVector& Start, const FVector& End,
                                                     const IPhysicsQueryFilter& Filter) const
{
    if (Start.ContainsNaN() || End.ContainsNaN() || Rotation.ContainsNaN())
    {
        return std::nullopt;
    }
    const FQuat QueryRotation = Rotation.GetNormalized();
    std::unique_ptr<btConvexShape> Cast;
    FVector Reach;
    if (QueryShape.Kind == FPhysicsQueryShape::EKind::Box)
    {
        // Each half extent must be above zero here, which is stricter than in OverlapBox.
        if (QueryShape.HalfExtent.ContainsNaN() || QueryShape.HalfExtent.GetMin() <= 0.0)
        {
            return std::nullopt;
        }
        auto Box = std::make_unique<btBoxShape>(ToBulletPosition(QueryShape.HalfExtent));
        // No margin: a rounded box would reach a corner-first surface late.
        Box->setMargin(0.0f);
        const FVector AxisX = QueryRotation.GetAxisX() * QueryShape.HalfExtent.X;
        const FVector AxisY = QueryRotation.GetAxisY() * QueryShape.HalfExtent.Y;
        const FVector AxisZ = QueryRotation.GetAxisZ() * QueryShape.HalfExtent.Z;
        Reach = FVector(std::abs(AxisX.X) + std::abs(AxisY.X) + std::abs(AxisZ.X),
                        std::abs(AxisX.Y) + std::abs(AxisY.Y) + std::abs(AxisZ.Y),
                        std::abs(AxisX.Z) + std::abs(AxisY.Z) + std::abs(AxisZ.Z));
        Cast = std::move(Box);
    }
    else
    {
        if (!std::isfinite(QueryShape.Radius) || !(QueryShape.Radius > 0.0))
        {
            return std::nullopt;
        }
        Cast = std::make_unique<btSphereShape>(static_cast<btScalar>(QueryShape.Radius * MetresPerCentimetre));
        Reach = FVector(QueryShape.Radius);
    }
    FScopeLock Lock(SceneLock);
    const FVector Min(std::min(Start.X, End.X), std::min(Start.Y, End.Y), std::min(Start.Z, End.Z));
    const FVector Max(std::max(Start.X, End.X), std::max(Start.Y, End.Y), std::max(Start.Z, End.Z));
    FScratchLease Scratch;
    std::vector<btCollisionObject*>& Candidates = Scratch.Objects();
    // One box around the whole path, widened by the shape's reach. A diagonal sweep also gathers
    // shapes far from its path, which the exact tests below reject.
    GatherCandidates(Min - Reach, Max + Reach, Candidates);
    const btTransform From = ToBulletTransform(QueryRotation, Start);
    const btTransform To = ToBulletTransform(QueryRotation, End);
    const double Length = (End - Start).Size();

    std::optional<FPhysicsQueryHit> Best;
    std::vector<std::int32_t>& ShapeIndices = Scratch.Shapes();
    for (btCollisionObject* Object : Candidates)
    {
        auto* Body = static_cast<FPhysicsBody*>(Object->getUserPointer());
        if (Filter.SkipsBody(*Body))
        {
            continue;
        }
        Body->GatherShapes(Min - Reach, Max + Reach, ShapeIndices);
        for (std::int32_t Index : ShapeIndices)
        {
            const FPhysicsShape& Shape = Body->GetShape(Index);
            if (!Shape.IsQueryEnabled() || Filter.PreFilter(Shape, *Body) == EQueryHitType::None)
            {
                continue;
            }
            const FTransform SolverFrame = Body->GetShapeWorldTransform(Index);
            const btTransform ShapeTransform = ToSolver(SolverFrame);
            btCollisionShape* Target = Body->SolverShapes[static_cast<std::size_t>(Index)].Shape.get();
            FVector MeshScale;
            const FTriangleMeshGeometry* Mesh = GetMesh(*Shape.Geometry, MeshScale);

            // Initial overlap first: the sweep then reports time 0 and the depth.
            double Depth = -1.0;
            btVector3 NormalOnB(0.0f, 0.0f, 1.0f);
            if (Mesh != nullptr)
            {
                const FVector CenterInMesh =
                    SolverFrame.GetRotation().UnrotateVector(Start - SolverFrame.GetLocation());
                const double Radius = Reach.GetMax();
                ForEachMeshTriangle(*Mesh, MeshScale, CenterInMesh - FVector(Radius), CenterInMesh + FVector(Radius),
                                    [&](const FVector& A, const FVector& B, const FVector& C)
                                    {
                                        btTriangleShape Triangle(ToBulletPosition(A), ToBulletPosition(B),
                                                                 ToBulletPosition(C));
                                        Triangle.setMargin(0.0f);
                                        btVector3 Normal;
                                        const double TriangleDepth =
                                            ConvexSignedDepth(Cast.get(), From, &Triangle, ShapeTransform, &Normal);
                                        // The deepest triangle supplies depth and normal, so the
                                        // callback returns true to go on to the others. A triangle
                                        // 0.5 cm away may raise Depth to -0.5, which is still
                                        // below zero and so no start overlap.
                                        if (TriangleDepth > Depth)
                                        {
                                            Depth = TriangleDepth;
                                            NormalOnB = Normal;
                                        }
                                        return true;
                                    });
            }
            else
            {
                // A shape that is not a mesh has to be convex here, since the cast relies on it.
                // The normal on B points out of the target towards the query shape.
                Depth = ConvexSignedDepth(Cast.get(), From, static_cast<const btConvexShape*>(Target), ShapeTransform,
                                          &NormalOnB);
            }
            FPhysicsQueryHit Hit;
            Hit.Body = Body;
            Hit.ShapeIndex = Index;
            if (Depth >= 0.0)
            {
                Hit.bStartPenetrating = true;
                Hit.PenetrationDepth = Depth;
                Hit.Position = Start;
                Hit.Normal = FromBulletVector(NormalOnB).GetSafeNormal(0.0);
                if (Hit.Normal.IsNearlyZero(0.0))
                {
                    // Without a usable normal the hit faces back along the sweep, or straight up
                    // when the sweep has no length and so no direction.
                    Hit.Normal = Length > 0.0 ? (Start - End) / Length : FVector::UpVector;
                }
            }
            else
            {
                // A sweep with equal ends tests for the start overlap alone; there is no path to
                // cast along.
                if (Length <= 0.0)
                {
                    continue;
                }
                btCollisionWorld::ClosestConvexResultCallback Result(From.getOrigin(), To.getOrigin());
                btCollisionWorld::objectQuerySingle(Cast.get(), From, To, Object, Target, ShapeTransform, Result, 0.0f);
                if (!Result.hasHit())
                {
                    continue;
                }
                Hit.Time = static_cast<double>(Result.m_closestHitFraction);
                // Time is Bullet's fraction of the path: 0.25 on a sweep of 400 cm is a distance
                // of 100 cm.
                Hit.Distance = Hit.Time * Length;
                Hit.Position = FromBulletPosition(Result.m_hitPointWorld);
                Hit.Normal = FromBulletVector(Result.m_hitNormalWorld).GetSafeNormal(0.0);
            }
            // The earlier time wins and ties keep the first found, except that a start overlap
            // replaces a plain contact at time 0, which would otherwise hide it. PostFilter is
            // asked last, about hits that would become the new best.
            if ((Best && Hit.Time >= Best->Time && !(Hit.bStartPenetrating && !Best->bStartPenetrating)) ||
                Filter.PostFilter(Shape, *Body) == EQueryHitType::None)
            {
                continue;
            }
            Best = Hit;
        }
    }
    return Best;
}
