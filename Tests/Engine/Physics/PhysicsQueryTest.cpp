/*
 * Exercises the scene's ray casts, box overlaps and shape sweeps, and the hit events of a body
 * built from several shapes. The tests build small worlds from boxes and meshes whose surfaces can
 * be worked out by hand, send queries through a filter and compare the hits with those numbers.
 * The filter's verdict decides whether a shape counts and which hit type comes back. One overlap
 * is repeated from a pre-step callback, and the last test steps the scene and drains its events
 * after each step.
 */
#include "Engine/Physics/PhysicsScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{
// Widening the float keeps its rounding: the double holds about 0.00499999989, not 0.005.
constexpr double StepSeconds = static_cast<double>(0.005f);

// Answers one verdict for every shape, except for bodies it is told to skip.
struct FFixedFilter : IPhysicsQueryFilter
{
    EQueryHitType Verdict = EQueryHitType::Block;
    // Null skips nobody, because the address of a body reference does not compare equal to it.
    const FPhysicsBody* Skipped = nullptr;
    EQueryHitType PreFilter(const FPhysicsShape&, const FPhysicsBody& Body) const override
    {
        return &Body == Skipped ? EQueryHitType::None : Verdict;
    }
};

FPhysicsShape MakeShape(std::shared_ptr<const FImplicitObject> Geometry, const FTransform& Local = FTransform::Identity)
{
    FPhysicsShape Shape;
    Shape.Geometry = std::move(Geometry);
    Shape.LocalTransform = Local;
    return Shape;
}

FPhysicsBody* AddStatic(FPhysicsScene& Scene, std::shared_ptr<const FImplicitObject> Geometry,
                        const FTransform& Transform)
{
    // Just the transform is set; the type stays at the settings' default, unlike the chassis
    // further down, which asks for Rigid.
    FPhysicsBodySettings Settings;
    Settings.Transform = Transform;
    return Scene.CreateBody(Settings, {MakeShape(std::move(Geometry))});
}

std::shared_ptr<const FImplicitObject> Box(const FVector& Half)
{
    // The box is centred on its own origin, so the body's position is the box's centre: a half
    // height of 12.5 at z = 25 puts the top at 37.5.
    return FImplicitObject::MakeBox(-Half, Half);
}
} // namespace

TEST(PhysicsQuery, DownwardRayFindsTheTopSurfaceExactly)
{
    FPhysicsScene Scene;
    // A box with its top at z = 37.5, rotated about Z (the top stays flat), and a tilted mesh plane.
    AddStatic(Scene, Box(FVector(100.0, 50.0, 12.5)),
              FTransform(FQuat(FVector::ZAxisVector, 0.7), FVector(0, 0, 25.0)));
    // The mesh rises 20 cm over 200 cm in x, so its height is (x - 1000) / 10: 10 at x = 1100 and
    // 19 at x = 1190.
    const std::vector<FVector> Plane = {{1000, -100, 0}, {1200, -100, 20}, {1200, 100, 20}, {1000, 100, 0}};
    AddStatic(Scene,
              FImplicitObject::MakeTriangleMesh(BuildTriangleMesh(Plane, std::vector<std::int32_t>{0, 1, 2, 0, 2, 3})),
              FTransform::Identity);
    struct FCase
    {
        const char* Name;
        FVector Start;
        double Length;
        bool bHit;
        double Z;
    };
    // The short ray ends at z = 100 - 60 = 40, which is 2.5 cm above the box's top, so it must
    // miss although it points straight at the box.
    const FCase Cases[] = {
        {"box centre", {0, 0, 100}, 200, true, 37.5},    {"box corner region", {60, 20, 100}, 200, true, 37.5},
        {"ray too short", {0, 0, 100}, 60, false, 0},    {"beside the box", {0, 300, 100}, 200, false, 0},
        {"mesh slope", {1100, 0, 100}, 200, true, 10.0}, {"mesh slope far edge", {1190, 50, 100}, 200, true, 19.0},
    };
    FFixedFilter Filter;
    for (const FCase& Case : Cases)
    {
        const std::optional<FPhysicsQueryHit> Hit = Scene.Raycast(Case.Start, FVector::DownVector, Case.Length, Filter);
        ASSERT_EQ(Hit.has_value(), Case.bHit) << Case.Name;
        if (Hit)
        {
            EXPECT_NEAR(Hit->Position.Z, Case.Z, 1e-9) << Case.Name;
            // The ray runs straight down, so the distance is the drop in z, for example 100 - 37.5
            // = 62.5 over the box.
            EXPECT_NEAR(Hit->Distance, Case.Start.Z - Case.Z, 1e-9) << Case.Name;
            // The bound leaves room for the slope, whose upward normal has a Z of about 0.995
            // rather than 1.
            EXPECT_GT(Hit->Normal.Z, 0.7) << Case.Name;
        }
    }
}

TEST(PhysicsQuery, BoxOverlapReportsThePreFilterVerdict)
{
    FPhysicsScene Scene;
    FPhysicsBody* Near = AddStatic(Scene, Box(FVector(50.0)), FTransform(FVector(0, 0, 0)));
    AddStatic(Scene, Box(FVector(50.0)), FTransform(FQuat(FVector::ZAxisVector, 0.78539816339), FVector(300, 0, 0)));
    struct FCase
    {
        const char* Name;
        FVector Center;
        FVector Half;
        EQueryHitType Verdict;
        bool bSkipNear;
        std::size_t Count;
    };
    // The first four queries cover x = 40 to 240: they reach into the near box, which ends at 50,
    // and past the rotated box's corner at 229.3. The last one covers x = 235 to 245 and y = 55 to
    // 65. Its nearest corner is 55 cm from the rotated box's centre along both axes, and 55 + 55
    // is more than the 70.7 at which the turned face lies.
    const FCase Cases[] = {
        {"touching both", {140, 0, 0}, {100, 10, 10}, EQueryHitType::Touch, false, 2},
        {"blocking both", {140, 0, 0}, {100, 10, 10}, EQueryHitType::Block, false, 2},
        {"filtered out", {140, 0, 0}, {100, 10, 10}, EQueryHitType::None, false, 0},
        {"one skipped", {140, 0, 0}, {100, 10, 10}, EQueryHitType::Block, true, 1},
        // The rotated box's corner reaches x = 300 - 70.7; its bounds (to x = 229.3) would, the box does not.
        {"between the boxes", {150, 40, 0}, {25, 5, 5}, EQueryHitType::Block, false, 0},
        {"inside the rotated box's bounds only", {240, 60, 0}, {5, 5, 5}, EQueryHitType::Block, false, 0},
    };
    for (const FCase& Case : Cases)
    {
        FFixedFilter Filter;
        Filter.Verdict = Case.Verdict;
        Filter.Skipped = Case.bSkipNear ? Near : nullptr;
        std::vector<FPhysicsQueryHit> Hits;
        const bool bAny = Scene.OverlapBox(Case.Center, Case.Half, FQuat::Identity, Filter, Hits);
        EXPECT_EQ(Hits.size(), Case.Count) << Case.Name;
        // The return value has to agree with the list: a None verdict leaves no hits and must also
        // give false.
        EXPECT_EQ(bAny, Case.Count > 0) << Case.Name;
        for (const FPhysicsQueryHit& Hit : Hits)
        {
            EXPECT_EQ(Hit.HitType, Case.Verdict) << Case.Name;
        }
    }
    // The same query from inside a step, where the physics thread already holds the scene.
    std::size_t InStep = 0;
    Scene.AddPreStepCallback(
        [&](double, double)
        {
            // The default Block verdict with nobody skipped makes this the "blocking both" case,
            // hence the two hits expected below. InStep starts at 0, so a callback that did not
            // run would fail there too.
            FFixedFilter Filter;
            std::vector<FPhysicsQueryHit> Hits;
            Scene.OverlapBox(FVector(140, 0, 0), FVector(100, 10, 10), FQuat::Identity, Filter, Hits);
            InStep = Hits.size();
        });
    Scene.Step(StepSeconds);
    EXPECT_EQ(InStep, 2u);
}

TEST(PhysicsQuery, BodiesTheFilterSkipsWholeNeverReachThePreFilter)
{
    // A ray, an overlap and a sweep through two stacked boxes whose upper one the filter skips whole: the queries
    // find the lower box as when the pre-filter rejected the upper one, and never ask about the upper one's shapes.
    struct FSkippingFilter : IPhysicsQueryFilter
    {
        const FPhysicsBody* Skipped = nullptr;
        // Mutable because PreFilter is const and still has to count.
        mutable int SkippedShapesSeen = 0;
        bool SkipsBody(const FPhysicsBody& Body) const override { return &Body == Skipped; }
        EQueryHitType PreFilter(const FPhysicsShape&, const FPhysicsBody& Body) const override
        {
            SkippedShapesSeen += &Body == Skipped ? 1 : 0;
            // Rejecting the skipped body here as well means the hits would look the same if
            // SkipsBody were ignored; the counter alone tells the two paths apart.
            return &Body == Skipped ? EQueryHitType::None : EQueryHitType::Block;
        }
    };
    FPhysicsScene Scene;
    FPhysicsBody* Lower = AddStatic(Scene, Box(FVector(50.0)), FTransform(FVector(0, 0, 0)));
    FPhysicsBody* Upper = AddStatic(Scene, Box(FVector(50.0)), FTransform(FVector(0, 0, 200)));
    FSkippingFilter Filter;
    Filter.Skipped = Upper;

    // The ray runs from z = 400 to -200. The upper box fills 150 to 250 and would be met first, so
    // a hit at z = 50 can come only from the lower one.
    const std::optional<FPhysicsQueryHit> Ray = Scene.Raycast(FVector(0, 0, 400), FVector::DownVector, 600, Filter);
    ASSERT_TRUE(Ray.has_value());
    EXPECT_EQ(Ray->Body, Lower);
    EXPECT_NEAR(Ray->Position.Z, 50.0, 1e-9);

    std::vector<FPhysicsQueryHit> Hits;
    // The query box reaches from z = -100 to 300 and so encloses the height of both boxes; a
    // single hit shows that the upper one was left out.
    Scene.OverlapBox(FVector(0, 0, 100), FVector(10, 10, 200), FQuat::Identity, Filter, Hits);
    ASSERT_EQ(Hits.size(), 1u);
    EXPECT_EQ(Hits[0].Body, Lower);

    // On its way down the sphere would touch the upper box with its centre at z = 260; with that
    // box skipped it goes on to the lower one, at z = 60.
    const std::optional<FPhysicsQueryHit> Swept = Scene.Sweep(FPhysicsQueryShape::MakeSphere(10.0), FQuat::Identity,
                                                              FVector(0, 0, 400), FVector(0, 0, -100), Filter);
    ASSERT_TRUE(Swept.has_value());
    EXPECT_EQ(Swept->Body, Lower);
    EXPECT_EQ(Filter.SkippedShapesSeen, 0);
}

TEST(PhysicsQuery, SweepsReportHitTimeAndInitialOverlap)
{
    FPhysicsScene Scene;
    // A wall whose face is at x = 500.
    AddStatic(Scene, Box(FVector(50.0, 500.0, 500.0)), FTransform(FVector(550, 0, 0)));
    struct FCase
    {
        const char* Name;
        FPhysicsQueryShape Shape;
        FQuat Rotation;
        FVector Start;
        FVector End;
        bool bHit;
        bool bStartPenetrating;
        double Time;
        double Depth;
    };
    const FQuat Turned(FVector::ZAxisVector, 0.78539816339744831); // 45 degrees: the box's corner leads
    // Time is the fraction of the path covered when the shape's leading point meets the face at x
    // = 500. The sphere travels 500 - 14 = 486 of 1000 cm, so 0.486; the turned box leads with its
    // corner, 14.14 cm ahead of its centre, so about 0.4859. The short sweep ends with the
    // sphere's front at 414 and misses. The box starting at 505 spans 495 to 515 and must move
    // back 15 cm to clear the face, which is its depth.
    const FCase Cases[] = {
        {"sphere",
         FPhysicsQueryShape::MakeSphere(14.0),
         FQuat::Identity,
         {0, 0, 0},
         {1000, 0, 0},
         true,
         false,
         (500.0 - 14.0) / 1000.0,
         0.0},
        {"box",
         FPhysicsQueryShape::MakeBox({10, 20, 30}),
         FQuat::Identity,
         {0, 0, 0},
         {1000, 0, 0},
         true,
         false,
         490.0 / 1000.0,
         0.0},
        {"rotated box",
         FPhysicsQueryShape::MakeBox({10, 10, 10}),
         Turned,
         {0, 0, 0},
         {1000, 0, 0},
         true,
         false,
         (500.0 - 10.0 * std::sqrt(2.0)) / 1000.0,
         0.0},
        {"sphere short of the wall",
         FPhysicsQueryShape::MakeSphere(14.0),
         FQuat::Identity,
         {0, 0, 0},
         {400, 0, 0},
         false,
         false,
         0.0,
         0.0},
        {"box starting inside",
         FPhysicsQueryShape::MakeBox({10, 10, 10}),
         FQuat::Identity,
         {505, 0, 0},
         {0, 0, 0},
         true,
         true,
         0.0,
         15.0},
    };
    FFixedFilter Filter;
    for (const FCase& Case : Cases)
    {
        const std::optional<FPhysicsQueryHit> Hit =
            Scene.Sweep(Case.Shape, Case.Rotation, Case.Start, Case.End, Filter);
        ASSERT_EQ(Hit.has_value(), Case.bHit) << Case.Name;
        if (!Hit)
        {
            continue;
        }
        EXPECT_EQ(Hit->bStartPenetrating, Case.bStartPenetrating) << Case.Name;
        // The solver's sweep works in single precision metres: a tenth of a millimetre.
        EXPECT_NEAR(Hit->Time * (Case.End - Case.Start).Size(), Case.Time * (Case.End - Case.Start).Size(), 0.02)
            << Case.Name;
        if (Case.bStartPenetrating)
        {
            EXPECT_NEAR(Hit->PenetrationDepth, Case.Depth, 0.05) << Case.Name;
            // The normal points out of the wall, towards -X, in both branches. Here that is also
            // the way the sweep heads, from 505 to 0, so the normal gives the way out and does not
            // simply oppose the motion.
            EXPECT_GT(-Hit->Normal.X, 0.99) << Case.Name;
        }
        else
        {
            EXPECT_LT(Hit->Normal.X, -0.99) << Case.Name;
        }
    }
}

TEST(PhysicsQuery, WeldedShapesReportTheirOwnComponentOncePerPairAndStep)
{
    FPhysicsScene Scene;
    const std::vector<FVector> Floor = {{-2000, -2000, 0}, {2000, -2000, 0}, {2000, 2000, 0}, {-2000, 2000, 0}};
    AddStatic(Scene,
              FImplicitObject::MakeTriangleMesh(BuildTriangleMesh(Floor, std::vector<std::int32_t>{0, 2, 1, 0, 3, 2})),
              FTransform::Identity);
    // A chassis with two boxes hanging below it; the owners stand in for the components.
    auto* const Chassis = reinterpret_cast<UPrimitiveComponent*>(0x1000);
    auto* const Front = reinterpret_cast<UPrimitiveComponent*>(0x2000);
    auto* const Rear = reinterpret_cast<UPrimitiveComponent*>(0x3000);
    // The hanging boxes reach 45 + 20 = 65 cm below the body's origin and the chassis only 30.
    // Starting at z = 70 the body drops 5 cm onto them, and the chassis stays 35 cm clear of the
    // floor.
    std::vector<FPhysicsShape> Shapes{MakeShape(Box(FVector(200, 80, 30))),
                                      MakeShape(Box(FVector(20, 20, 20)), FTransform(FVector(150, 0, -45))),
                                      MakeShape(Box(FVector(20, 20, 20)), FTransform(FVector(-150, 0, -45)))};
    const UPrimitiveComponent* const Owners[] = {Chassis, Front, Rear};
    for (std::size_t Index = 0; Index < Shapes.size(); ++Index)
    {
        Shapes[Index].OwnerComponent = const_cast<UPrimitiveComponent*>(Owners[Index]);
        Shapes[Index].bNotifyRigidBodyCollision = true;
    }
    FPhysicsBodySettings Settings;
    Settings.Type = EParticleType::Rigid;
    Settings.Transform = FTransform(FVector(0, 0, 70));
    FPhysicsBody* Body = Scene.CreateBody(Settings, Shapes);
    ASSERT_EQ(Body->GetShapeCount(), 3);
    // 400 steps of 5 ms give the body two seconds to settle before the resting checks.
    constexpr int Steps = 400;
    std::map<std::pair<std::uint64_t, const UPrimitiveComponent*>, int> PerStepCounts;
    int ChassisHits = 0;
    double LastImpulse = 0.0;
    for (int Step = 0; Step < Steps; ++Step)
    {
        Scene.Step(StepSeconds);
        // Events are taken after every step and counted in a fresh map, so a count above one means
        // that a component was reported twice within the same step.
        std::map<const UPrimitiveComponent*, int> ThisStep;
        for (const FPhysicsHitEvent& Event : Scene.TakeHitEvents())
        {
            EXPECT_EQ(Event.BodyId, Body->GetUniqueId());
            ++ThisStep[Event.Component];
            ChassisHits += Event.Component == Chassis ? 1 : 0;
            if (Event.Component == Front)
            {
                EXPECT_GT(Event.ImpactNormal.Z, 0.99);
                EXPECT_NEAR(Event.ImpactPoint.Z, 0.0, 0.5);
                // This adds up over all steps, so the check after the loop asks for some upward
                // push during the whole run.
                LastImpulse += Event.NormalImpulse.Z;
            }
        }
        for (const auto& [Component, Count] : ThisStep)
        {
            EXPECT_EQ(Count, 1) << "step " << Step;
        }
        // The loop above sees just the components that had an event. Here both boxes must have
        // one, and a missing entry reads as 0 and fails.
        if (Step == Steps - 1)
        {
            EXPECT_EQ(ThisStep[Front], 1);
            EXPECT_EQ(ThisStep[Rear], 1);
        }
    }
    EXPECT_EQ(ChassisHits, 0);
    EXPECT_GT(LastImpulse, 0.0);
    // At rest the two boxes carry the body's weight: the impulse of one step is m g dt, in kg cm/s.
    std::vector<FPhysicsHitEvent> Last;
    // The loop has already drained its own events, so the sum below covers this one step alone.
    Scene.Step(StepSeconds);
    double Total = 0.0;
    for (const FPhysicsHitEvent& Event : Scene.TakeHitEvents())
    {
        Total += Event.NormalImpulse.Z;
    }
    EXPECT_NEAR(Total, Body->GetM() * FPhysicsScene::GravityCentimetres * StepSeconds,
                0.02 * Body->GetM() * FPhysicsScene::GravityCentimetres * StepSeconds);
    // The boxes' 65 cm reach below the origin is the resting height over a floor at z = 0.
    EXPECT_NEAR(Body->GetX().Z, 65.0, 0.1);
}
