/*
 * Checks that rigid bodies settle correctly on a triangle mesh and that a simulation repeats
 * exactly. Both tests build a floor mesh, drop boxes on it and advance the scene by hand with a
 * constant step. The first compares the resting height and speed with the geometry; the second
 * runs one pile of boxes twice in separate scenes and compares the final poses bit for bit.
 */
#include "Engine/Physics/PhysicsScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr double StepSeconds = static_cast<double>(0.005f);

struct FAcceptAll : IPhysicsQueryFilter
{
    EQueryHitType PreFilter(const FPhysicsShape&, const FPhysicsBody&) const override { return EQueryHitType::Block; }
};

FPhysicsShape MakeShape(std::shared_ptr<const FImplicitObject> Geometry, const FTransform& Local = FTransform::Identity)
{
    FPhysicsShape Shape;
    Shape.Geometry = std::move(Geometry);
    Shape.LocalTransform = Local;
    return Shape;
}

// A square floor of two triangles, Half cm each way, at height Z.
std::shared_ptr<const FImplicitObject> MakeFloorMesh(double Half, double Z)
{
    // The height is baked into the vertices, so the floor's body can keep its default transform.
    const std::vector<FVector> Positions = {{-Half, -Half, Z}, {Half, -Half, Z}, {Half, Half, Z}, {-Half, Half, Z}};
    const std::vector<std::int32_t> Indices = {0, 2, 1, 0, 3, 2};
    return FImplicitObject::MakeTriangleMesh(BuildTriangleMesh(Positions, Indices));
}

FPhysicsBody* AddRigidBox(FPhysicsScene& Scene, const FVector& Half, const FTransform& Transform, double Mass = 0.0)
{
    FPhysicsBodySettings Settings;
    Settings.Type = EParticleType::Rigid;
    Settings.Transform = Transform;
    std::vector<FPhysicsShape> Shapes{MakeShape(FImplicitObject::MakeBox(-Half, Half))};
    // A mass of zero leaves the settings' mass properties untouched. Otherwise they are computed
    // from the shapes first and then overridden with the given mass.
    if (Mass > 0.0)
    {
        FPhysicsMassProperties Properties = ComputeMassProperties(Shapes);
        Settings.MassProperties = OverrideMassProperties(Properties, Mass, FVector::ZeroVector, FVector::OneVector);
    }
    return Scene.CreateBody(Settings, std::move(Shapes));
}
} // namespace

TEST(PhysicsScene, BoxComesToRestOnTriangleMeshAtItsTrueHeight)
{
    struct FCase
    {
        const char* Name;
        FVector Half; // cm
        double Mass;  // kg, 0 for the density's
    };
    const FCase Cases[] = {
        {"wheel-sized box", {30.0, 15.0, 30.0}, 0.0},
        {"heavy flat box", {212.0, 78.0, 30.0}, 1850.0},
        {"thin plate", {50.0, 50.0, 1.5}, 0.0},
    };
    for (const FCase& Case : Cases)
    {
        FPhysicsScene Scene;
        FPhysicsBodySettings Floor;
        ASSERT_NE(Scene.CreateBody(Floor, {MakeShape(MakeFloorMesh(5000.0, 12.0))}), nullptr) << Case.Name;
        // Each box starts 5 cm above its resting place: the wheel-sized one is created at 12 + 30
        // + 5 = 47 and should come to rest at 42.
        FPhysicsBody* Box =
            AddRigidBox(Scene, Case.Half, FTransform(FVector(100.0, -50.0, 12.0 + Case.Half.Z + 5.0)), Case.Mass);
        ASSERT_NE(Box, nullptr) << Case.Name;
        // 600 steps of 5 ms are three seconds, for the fall and for the bounce to die down.
        for (int Step = 0; Step < 600; ++Step)
        {
            Scene.Step(StepSeconds);
        }
        EXPECT_NEAR(Box->GetX().Z, 12.0 + Case.Half.Z, 0.1) << Case.Name; // within a millimetre
        EXPECT_LT(Box->GetV().Size(), 1.0) << Case.Name;
    }
}

TEST(PhysicsScene, FixedStepRunIsBitIdenticalWhenRepeated)
{
    // The scene and its bodies are created inside the lambda, so the second run inherits nothing
    // from the first.
    auto Run = []
    {
        FPhysicsScene Scene;
        FPhysicsBodySettings Floor;
        Scene.CreateBody(Floor, {MakeShape(MakeFloorMesh(3000.0, 0.0))});
        std::vector<FPhysicsBody*> Boxes;
        for (int Index = 0; Index < 6; ++Index)
        {
            // Sizes, tilts and offsets all vary with the index: box 0 lies flat at z = 40 and box
            // 5 is turned by 1.5 radians at z = 215. The uneven pile gives the solver irregular
            // contacts to reproduce.
            const FQuat Tilt(FVector(1.0, 0.5, 0.2).GetSafeNormal(), 0.3 * Index);
            Boxes.push_back(AddRigidBox(Scene, FVector(20.0 + Index, 15.0, 10.0),
                                        FTransform(Tilt, FVector(Index * 17.0, Index * 5.0, 40.0 + 35.0 * Index))));
        }
        Boxes[0]->SetW(FVector(0.0, 0.0, 3.0));
        std::vector<double> Poses;
        for (int Step = 0; Step < 1000; ++Step)
        {
            // The push is renewed before every step, so added accelerations are part of what must
            // repeat.
            Boxes[1]->AddAcceleration(FVector(50.0, 0.0, 0.0));
            Scene.Step(StepSeconds);
        }
        for (FPhysicsBody* Box : Boxes)
        {
            Poses.insert(Poses.end(), {Box->GetX().X, Box->GetX().Y, Box->GetX().Z, Box->GetR().X, Box->GetR().Y,
                                       Box->GetR().Z, Box->GetR().W});
        }
        return Poses;
    };
    const std::vector<double> First = Run();
    const std::vector<double> Second = Run();
    ASSERT_EQ(First.size(), Second.size());
    for (std::size_t Index = 0; Index < First.size(); ++Index)
    {
        // Comparing bytes is stricter than ==, which would accept 0 and -0 as equal. With seven
        // values per box, the index divided by 7 gives the box that differs.
        EXPECT_EQ(std::memcmp(&First[Index], &Second[Index], sizeof(double)), 0) << "value " << Index;
    }
}
