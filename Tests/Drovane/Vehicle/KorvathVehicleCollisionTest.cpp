#include "KorvathVehicleTestWorld.h"

#include "Engine/Scene/BoxComponent.h"

#include <map>

namespace
{
struct FPlaced
{
    FVector Location; // cm, relative to the chassis
    FVector Extent;   // cm
};

std::map<std::string, FPlaced> PlacedBoxes(const AKorvathVehicle& Car)
{
    std::map<std::string, FPlaced> Out;
    for (const UBoxComponent* Box : Car.CollisionParts)
    {
        Out[Box->GetName()] = {Box->GetRelativeLocation(), Box->GetUnscaledBoxExtent()};
    }
    return Out;
}

void ExpectValidCores(const FJsonObject& Diagnostics, std::int32_t Revision)
{
    std::int32_t Shapes = 0;
    bool bValid = false;
    std::int32_t Seen = -1;
    std::vector<FJsonValue> Cores;
    ASSERT_TRUE(Diagnostics.TryGetInt32Field("shapeCount", Shapes));
    ASSERT_TRUE(Diagnostics.TryGetBoolField("valid", bValid));
    ASSERT_TRUE(Diagnostics.TryGetInt32Field("revision", Seen));
    ASSERT_TRUE(Diagnostics.TryGetArrayField("cores", Cores));
    EXPECT_EQ(Shapes, 49);
    EXPECT_TRUE(bValid);
    EXPECT_EQ(Seen, Revision);
    EXPECT_EQ(Cores.size(), 4u);
}
} // namespace

// After BeginPlay the chassis body carries its own box and the 48 collision boxes, the four wheel cores where the
// configuration puts them, and the fender boxes of the default 2.9 m wheelbase and 1.68 m track at the wheels; a
// change of wheel geometry moves the wheel boxes with it.
TEST_F(KorvathVehicleTestWorld, BodyCollisionCarriesEveryBoxAndFollowsTheWheelGeometry)
{
    StartOn(KorvathMaps::ObstacleCourse);
    AKorvathVehicle* Car = Vehicle();
    ASSERT_NE(Car, nullptr);
    ASSERT_EQ(Car->CollisionParts.size(), 48u);
    EXPECT_EQ(Car->CollisionParts.front()->GetName(), "CollisionCabinLower");
    EXPECT_EQ(Car->CollisionParts[14]->GetName(), "CollisionWheelCore-1_-1");
    EXPECT_EQ(Car->CollisionParts.back()->GetName(), "CollisionRackRail1");
    ExpectValidCores(Car->BuildCollisionDiagnostics(), 0);

    const std::map<std::string, FPlaced> Boxes = PlacedBoxes(*Car);
    struct FCase
    {
        const char* Name;
        FVector Location;
        FVector Extent;
    };
    const FCase Cases[] = {
        {"CollisionFender1_1", {145, 100, 14}, {30, 3, 2}},
        {"CollisionFender-1_-1", {-145, -100, 14}, {30, 3, 2}},
        {"CollisionRockHousing1_-1", {145, -100.4, 15}, {5, 5, 1.6}},
        {"CollisionFenderTip1_1_1", {209, 100.5, -56.5}, {3, 2.5, 1.5}},
        {"CollisionFenderTip1_-1_1", {81, 100.5, -56.5}, {3, 2.5, 1.5}},
        {"CollisionFenderTip-1_1_-1", {-81, -100.5, -56.5}, {3, 2.5, 1.5}},
        {"CollisionMirror-1", {55, -97, 71.5}, {9, 5, 5}},
    };
    for (const FCase& Case : Cases)
    {
        ASSERT_TRUE(Boxes.contains(Case.Name)) << Case.Name;
        const FPlaced& Placed = Boxes.at(Case.Name);
        EXPECT_LT(FVector::Dist(Placed.Location, Case.Location), 1e-9) << Case.Name;
        EXPECT_LT(FVector::Dist(Placed.Extent, Case.Extent), 1e-9) << Case.Name;
    }

    // A 0.5 m tyre lifts the fenders, rock housings and fender tips by 6.5 cm and a 0.3 m one pushes them 1.75 cm
    // outwards; the boxes are re-placed in the body (still 49 shapes, the cores measured where they now belong),
    // and the fixed boxes stay put.
    const std::map<std::string, FPlaced>& Before = Boxes;
    FKorvathVehicleConfiguration Changed = Car->GetConfigurationSnapshot();
    Changed.Radius = 0.5;
    Changed.TireWidth = 0.3;
    ASSERT_TRUE(Car->ApplyConfiguration(Changed, false)) << Car->StatusMessage;
    ExpectValidCores(Car->BuildCollisionDiagnostics(), 1);

    const std::map<std::string, FPlaced> After = PlacedBoxes(*Car);
    for (const auto& [Name, Placed] : After)
    {
        const FPlaced& Old = Before.at(Name);
        const bool bFenderFamily = Name.starts_with("CollisionFender") || Name.starts_with("CollisionRockHousing");
        if (bFenderFamily)
        {
            const double Side = Old.Location.Y > 0.0 ? 1.0 : -1.0;
            EXPECT_NEAR(Placed.Location.Z - Old.Location.Z, 6.5, 1e-9) << Name;
            EXPECT_NEAR(Side * (Placed.Location.Y - Old.Location.Y), 1.75, 1e-9) << Name;
            EXPECT_NEAR(Placed.Location.X, Old.Location.X, 1e-9) << Name;
        }
        else if (!Name.starts_with("CollisionWheelCore"))
        {
            EXPECT_EQ(Placed.Location, Old.Location) << Name;
            EXPECT_EQ(Placed.Extent, Old.Extent) << Name;
        }
    }
}

// The obstacle-post self-test drives the vehicle into a post: the hit counts as a body hit and an obstacle hit.
TEST_F(KorvathVehicleTestWorld, ObstaclePostCountsBodyAndObstacleHits)
{
    StartOn(KorvathMaps::Exhibition, "-KorvathTest=ObstaclePost");
    AKorvathVehicle* Car = Vehicle();
    ASSERT_NE(Car, nullptr);
    ASSERT_NE(Car->TestObstacle, nullptr);
    EXPECT_EQ(Car->TestObstacle->GetName(), "DiagnosticPost");
    EXPECT_EQ(Car->ObstacleTestStart[0], 12000.0);
    EXPECT_EQ(Car->ObstacleTestStart[1], 10000.0);
    EXPECT_EQ(Car->ObstacleHitCount, 0);
    RunFrames(150);
    EXPECT_GT(Car->ObstacleHitCount, 0);
    EXPECT_GE(Car->BodyHitCount, Car->ObstacleHitCount);
    EXPECT_GT(Car->PeakBodyImpulseNs, 0.0);
}
