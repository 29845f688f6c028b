/*
 * Tests physics bodies inside a small scene: mass data, torque response, the handover between game
 * and physics sides, and shape geometry. Values written through the Game methods are staged and
 * reach the physics side when Step begins; queued commands run after them, and pre-step callbacks
 * already see the staged velocity and position. The plain setters write the physics side directly.
 * Most tests therefore write, step the scene, then compare what each side reads.
 */
#include "Engine/Physics/PhysicsScene.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The step is the float 0.005 widened to double, which differs slightly from the double 0.005;
// expected values use the same constant.
constexpr double StepSeconds = static_cast<double>(0.005f);

// Half holds half extents, so the box is centred on its local origin.
FPhysicsShape BoxShape(const FVector& Half, const FTransform& Local = FTransform::Identity)
{
    FPhysicsShape Shape;
    Shape.Geometry = FImplicitObject::MakeBox(-Half, Half);
    Shape.LocalTransform = Local;
    return Shape;
}

// Gravity and linear damping are off, so motion comes from what a test applies. The second box
// sits off to one side, which moves the mass centre away from the origin, and the starting turn of
// 0.4 rad keeps body and world axes apart.
FPhysicsBody* MakeFloatingBox(FPhysicsScene& Scene)
{
    FPhysicsBodySettings Settings;
    Settings.Type = EParticleType::Rigid;
    Settings.bEnableGravity = false;
    Settings.LinearDamping = 0.0;
    Settings.Transform = FTransform(FQuat(FVector(0.0, 0.0, 1.0), 0.4), FVector(10.0, 20.0, 300.0));
    return Scene.CreateBody(Settings, {BoxShape(FVector(212.0, 78.0, 30.0)),
                                       BoxShape(FVector(20.0, 10.0, 30.0), FTransform(FVector(145.0, 100.0, -20.0)))});
}
} // namespace

TEST(PhysicsBody, MassCentreAndInertiaReadBackExactlyAsWritten)
{
    FPhysicsScene Scene;
    FPhysicsBody* Body = MakeFloatingBox(Scene);
    ASSERT_NE(Body, nullptr);
    const double Mass = 1873.25;
    // The first component is 11000003.3, whose fraction a float would lose, so the exact
    // comparison below fails if the value is ever narrowed.
    const FVector Inertia(1.1e7 * 1.0000003, 3.9e7, 4.3e7);
    const FVector CenterOfMass(12.345678901, -0.5, 31.25);
    const FQuat RotationOfMass = FQuat(FVector(0.2, 1.0, 0.1).GetSafeNormal(), 0.05);
    Scene.AddPreStepCallback(
        [&](double, double)
        {
            // The callback runs on every step, but the write happens on the first alone; the
            // second step shows that the values persist.
            if (Scene.GetStepCount() != 0)
            {
                return;
            }
            Body->SetM(Mass);
            // Mass and inverse are separate values, so both are written and kept in agreement.
            Body->SetInvM(1.0 / Mass);
            Body->SetI(Inertia);
            Body->SetInvI(FVector(1.0 / Inertia.X, 1.0 / Inertia.Y, 1.0 / Inertia.Z));
            Body->SetCenterOfMass(CenterOfMass);
            Body->SetRotationOfMass(RotationOfMass);
        });
    Scene.Step(StepSeconds);
    Scene.Step(StepSeconds);
    EXPECT_EQ(Body->GetM(), Mass);
    EXPECT_EQ(Body->GetInvM(), 1.0 / Mass);
    EXPECT_EQ(Body->GetI(), Inertia);
    EXPECT_EQ(Body->GetCenterOfMass(), CenterOfMass);
    // The rotation is compared with a tiny tolerance, while the other values must match exactly.
    EXPECT_TRUE(Body->GetRotationOfMass().Equals(RotationOfMass, 1e-15));
    // After stepping, the game side reports the values written on the physics side.
    EXPECT_EQ(Body->GameGetMassProperties().Mass, Mass);
    EXPECT_EQ(Body->GameGetMassProperties().CenterOfMass, CenterOfMass);
    // Moving the centre of mass does not move the body.
    EXPECT_NEAR(Body->GetX().X, 10.0, 1e-3);
    EXPECT_NEAR(Body->GetX().Z, 300.0, 1e-3);
}

TEST(PhysicsBody, SolverUsesTheWrittenInertiaAndPrincipalAxes)
{
    // A torque about each principal axis turns the body about that axis at torque / inertia.
    struct FCase
    {
        const char* Name;
        int Axis;
    };
    const FCase Cases[] = {{"first axis", 0}, {"second axis", 1}, {"third axis", 2}};
    for (const FCase& Case : Cases)
    {
        FPhysicsScene Scene;
        FPhysicsBody* Body = MakeFloatingBox(Scene);
        const FVector Inertia(2.0e6, 5.0e6, 9.0e6); // kg cm2
        const FQuat RotationOfMass(FVector(1.0, 1.0, 0.0).GetSafeNormal(), 0.3);
        // The inverse inertia is not written here, so SetI alone has to reach the solver.
        Body->SetI(Inertia);
        Body->SetRotationOfMass(RotationOfMass);
        // The inertia is diagonal in the principal frame. RotationOfMass takes an axis from there
        // into the body, and the body's rotation then takes it into the world, where the torque is
        // applied.
        const FVector AxisInBody = RotationOfMass.RotateVector(Case.Axis == 0   ? FVector::XAxisVector
                                                               : Case.Axis == 1 ? FVector::YAxisVector
                                                                                : FVector::ZAxisVector);
        const FVector AxisWorld = Body->GetR().RotateVector(AxisInBody);
        const double TorqueSize = 1.0e7; // kg cm2/s2
        Body->AddTorque(AxisWorld * TorqueSize);
        Scene.Step(StepSeconds);
        // For the first axis this is 1e7 / 2e6 * 0.005 = 0.025 rad/s, for the second 0.01, so
        // mixed-up axes would show.
        const double Expected = TorqueSize / Inertia[Case.Axis] * StepSeconds;
        EXPECT_NEAR(Body->GetW() | AxisWorld, Expected, Expected * 1e-4) << Case.Name;
        // Removes the spin along the axis; what is left is wobble about other axes and must be
        // close to zero.
        EXPECT_NEAR((Body->GetW() - AxisWorld * (Body->GetW() | AxisWorld)).Size(), 0.0, Expected * 1e-3) << Case.Name;
    }
}

TEST(PhysicsBody, GameThreadWritesTakeEffectAtTheNextStepStart)
{
    FPhysicsScene Scene;
    FPhysicsBody* Body = MakeFloatingBox(Scene);
    const FVector Velocity(250.0, -40.0, 10.0);
    Body->GameSetLinearVelocity(Velocity);
    Body->GameSetAngularVelocity(FVector(0.0, 0.0, 0.5));
    // Staged: the game thread reads its write back, the physics side has not seen it.
    EXPECT_EQ(Body->GameGetLinearVelocity(), Velocity);
    EXPECT_EQ(Body->GetV(), FVector::ZeroVector);
    FVector SeenInCallback;
    Scene.AddPreStepCallback([&](double, double) { SeenInCallback = Body->GetV(); });
    // The mass centre is tracked instead of the body origin, because the spin swings the origin
    // around it. In one step it should move 250 * 0.005 = 1.25 cm along X.
    const FVector Before = Body->GetCenterOfMassWorld();
    Scene.Step(StepSeconds);
    EXPECT_EQ(SeenInCallback, Velocity);
    EXPECT_TRUE((Body->GetCenterOfMassWorld() - Before).Equals(Velocity * StepSeconds, 1e-3));

    const FTransform Target(FQuat::Identity, FVector(-500.0, 0.0, 80.0));
    Body->GameSetTransform(Target);
    EXPECT_EQ(Body->GameGetTransform().GetLocation(), Target.GetLocation());
    EXPECT_NE(Body->GetX(), Target.GetLocation());
    FVector PositionInCallback;
    // The position is captured before the solver moves the body; it still has its velocity, so
    // after the step it would no longer be exactly at the target.
    Scene.AddPreStepCallback([&](double, double) { PositionInCallback = Body->GetX(); });
    Scene.Step(StepSeconds);
    EXPECT_EQ(PositionInCallback, Target.GetLocation());
}

TEST(PhysicsBody, LeafVisitReportsEachGeometryWithItsWorldTransform)
{
    FPhysicsScene Scene;
    // The mean of these five points is (4, 4, 4), used below as a point known to be inside.
    const std::vector<FVector> HullPoints = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 10}, {10, 10, 10}};
    const auto Hull = FImplicitObject::MakeConvex(BuildConvexHull(HullPoints));
    const std::vector<FVector> Positions = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}};
    const auto Mesh =
        FImplicitObject::MakeTriangleMesh(BuildTriangleMesh(Positions, std::vector<std::int32_t>{0, 1, 2}));
    struct FCase
    {
        const char* Name;
        std::shared_ptr<const FImplicitObject> Geometry;
        EImplicitObjectType Type;
        EImplicitObjectType InnerType;
    };
    // Scaling wraps the geometry instead of rebuilding it: the stretched and mirrored hull becomes
    // Scaled, while the mesh with unit scale becomes Instanced. InnerType is what lies beneath the
    // wrapper, or the type itself when there is none.
    const FCase Cases[] = {
        {"box", FImplicitObject::MakeBox(FVector(-1, -2, -3), FVector(1, 2, 3)), EImplicitObjectType::Box,
         EImplicitObjectType::Box},
        {"convex hull", Hull, EImplicitObjectType::Convex, EImplicitObjectType::Convex},
        {"triangle mesh", Mesh, EImplicitObjectType::TriangleMesh, EImplicitObjectType::TriangleMesh},
        {"scaled hull", FImplicitObject::ApplyScale(Hull, FVector(2, 1, -1)), EImplicitObjectType::Scaled,
         EImplicitObjectType::Convex},
        {"instanced mesh", FImplicitObject::ApplyScale(Mesh, FVector::OneVector), EImplicitObjectType::Instanced,
         EImplicitObjectType::TriangleMesh},
        {"sphere", FImplicitObject::MakeSphere(FVector::ZeroVector, 5.0), EImplicitObjectType::Sphere,
         EImplicitObjectType::Sphere},
        {"capsule", FImplicitObject::MakeCapsule(FVector(0, 0, -5), FVector(0, 0, 5), 2.0),
         EImplicitObjectType::Capsule, EImplicitObjectType::Capsule},
    };
    const FTransform BodyTransform(FQuat(FVector::ZAxisVector, 0.5), FVector(100.0, 200.0, 300.0));
    const FTransform Local(FQuat(FVector::XAxisVector, 0.25), FVector(5.0, 0.0, 0.0));
    for (const FCase& Case : Cases)
    {
        ASSERT_TRUE(Case.Geometry) << Case.Name;
        FPhysicsShape Shape;
        Shape.Geometry = Case.Geometry;
        Shape.LocalTransform = Local;
        FPhysicsBodySettings Settings;
        Settings.Transform = BodyTransform;
        FPhysicsBody* Body = Scene.CreateBody(Settings, {Shape});
        // Without this count, a visit that never called back would pass unnoticed, as the other
        // checks sit inside the callback.
        int Leaves = 0;
        Body->VisitLeafGeometry(0,
                                [&](const FImplicitObject& Leaf, const FTransform& LeafTransform)
                                {
                                    ++Leaves;
                                    EXPECT_EQ(Leaf.GetType(), Case.Type) << Case.Name;
                                    // Unwrapped geometry has no inner object, so the leaf stands
                                    // for itself.
                                    const FImplicitObject* Inner = Leaf.GetInner() != nullptr ? Leaf.GetInner() : &Leaf;
                                    EXPECT_EQ(Inner->GetType(), Case.InnerType) << Case.Name;
                                    // Transforms compose left to right: the shape's local
                                    // placement first, then the body's.
                                    EXPECT_TRUE(LeafTransform.Equals(Local * BodyTransform, 1e-12)) << Case.Name;
                                });
        EXPECT_EQ(Leaves, 1) << Case.Name;
    }
    // The hull's data: five points give five faces (one quad), each plane through its first loop vertex.
    const FConvexHullGeometry& Data = *Hull->GetConvex();
    EXPECT_EQ(Data.Vertices.size(), 5u);
    EXPECT_EQ(Data.IndexBits, 8);
    for (std::size_t Face = 0; Face < Data.Faces.size(); ++Face)
    {
        for (std::int32_t Edge = 0; Edge < Data.Faces[Face].Count; ++Edge)
        {
            // A face's loop is a run of Count consecutive half-edges beginning at FirstHalfEdge,
            // each leading to a vertex index.
            const FVector& Vertex = Data.Vertices[Data.GetHalfEdgeVertex(Data.Faces[Face].FirstHalfEdge + Edge)];
            // The dot product is the vertex's distance from the plane, which must vanish for the
            // whole loop.
            EXPECT_NEAR((Vertex - Data.Planes[Face].Point) | Data.Planes[Face].Normal, 0.0, 1e-9);
        }
        // Outward: the centroid lies behind every plane.
        EXPECT_LT((FVector(4, 4, 4) - Data.Planes[Face].Point) | Data.Planes[Face].Normal, 0.0);
    }
    EXPECT_EQ(Mesh->GetTriangleMesh()->GetTriangleCount(), 1);
    // Three vertices do not call for large indices.
    EXPECT_FALSE(Mesh->GetTriangleMesh()->bLargeIndices);
}

TEST(PhysicsBody, QueuedCommandsRunAfterTheStagedWritesOfTheirStep)
{
    // The chassis set-up: a staged mass override, then a direct write of the centre and inertia that must win.
    FPhysicsScene Scene;
    FPhysicsBody* Body = MakeFloatingBox(Scene);
    const FVector ComputedCentre = Body->GetCenterOfMass();
    // Sets mass, centre and inertia together; the command below overwrites the last two.
    FPhysicsMassProperties Staged;
    Staged.Mass = 1850.0;
    Staged.CenterOfMass = FVector(5.0, 0.0, 0.0);
    Staged.PrincipalInertia = FVector(1.0e7, 3.0e7, 3.5e7);
    Body->GameSetMassProperties(Staged);
    const FVector Written(-12.5, 0.25, 31.0);
    const FVector WrittenInertia(1.2e7, 3.9e7, 4.4e7);
    // The lambda holds references and runs inside Step, so the captured values must live until
    // then.
    Scene.EnqueueCommand(
        [&]
        {
            Body->SetCenterOfMass(Written);
            Body->SetI(WrittenInertia);
        });
    // Neither the staged properties nor the command has touched the physics side yet, though the
    // game side already reads its own write.
    EXPECT_EQ(Body->GetCenterOfMass(), ComputedCentre);
    EXPECT_EQ(Body->GameGetMassProperties().Mass, 1850.0);
    Scene.Step(StepSeconds);
    // The mass comes from the staged write, which the command leaves alone. In the reverse order
    // the centre would end up at (5, 0, 0).
    EXPECT_EQ(Body->GetM(), 1850.0);
    EXPECT_EQ(Body->GetCenterOfMass(), Written);
    EXPECT_EQ(Body->GetI(), WrittenInertia);
    // The game side now reports the command's centre instead of the one it staged.
    EXPECT_EQ(Body->GameGetMassProperties().CenterOfMass, Written);
}
