#include "Drovane/Vehicle/KorvathVehicleTestWorld.h"

#include "Engine/Scene/BoxComponent.h"
#include "Engine/Scene/ProceduralMeshComponent.h"

#include <cmath>

namespace
{
class KorvathVehicleContactTest : public KorvathVehicleTestWorld
{
};
} // namespace

// Each fixture kind stands with its near top edge where the set-up anchored it: block and deck with their top at
// the fixture height (a deck at most 32 cm thick), the ramp's plate rising away from the vehicle from the ground.
TEST_F(KorvathVehicleContactTest, FixturesTakeTheShapeAndPlaceOfTheirKind)
{
    struct FCase
    {
        const char* Switches;
        FVector HalfExtent;  // cm
        double TopCm;        // of the near edge
        double PitchDegrees; // of the root
    };
    const FCase Cases[] = {
        {"KorvathTest=Contact", {400.0, 400.0, 10.0}, 20.0, 0.0},
        {"KorvathTest=ContactDeck KorvathContactHeight=50", {400.0, 400.0, 16.0}, 50.0, 0.0},
        {"KorvathTest=ContactDeck", {400.0, 400.0, 10.0}, 20.0, 0.0},
        {"KorvathTest=ContactRamp KorvathContactHalfWidthCm=150", {300.0, 150.0, 10.0}, 0.0, 30.0},
    };
    for (const FCase& Case : Cases)
    {
        StartOn(KorvathMaps::Exhibition, Case.Switches);
        AKorvathVehicle* Car = Vehicle();
        ASSERT_NE(Car, nullptr) << Case.Switches;
        ASSERT_TRUE(Car->ContactTest.bSetupValid) << Case.Switches;
        const UBoxComponent* Box = Cast<UBoxComponent>(Car->ContactTest.Fixture.Get());
        ASSERT_NE(Box, nullptr) << Case.Switches;
        EXPECT_EQ(Box->GetUnscaledBoxExtent(), Case.HalfExtent) << Case.Switches;
        const FTransform Transform = Box->GetComponentTransform();
        const FVector NearTopEdge = Transform.TransformPosition(FVector(-Case.HalfExtent.X, 0.0, Case.HalfExtent.Z));
        EXPECT_NEAR(NearTopEdge.Z, Case.TopCm, 1e-6) << Case.Switches;
        // The near edge stands the safety gap (0.9 m) beyond the tyres' reach along the wall direction, +x.
        EXPECT_NEAR(NearTopEdge.X * 0.01, Car->ContactTest.WallPlaneOffset, 1e-6) << Case.Switches;
        EXPECT_NEAR(Car->ContactTest.WallPlaneOffset - Car->ContactTest.SetupEnvelopeProjection, 0.9, 1e-6)
            << Case.Switches;
        EXPECT_NEAR(Box->GetComponentRotation().Pitch, Case.PitchDegrees, 1e-6) << Case.Switches;
        StopEngine();
    }
}

TEST_F(KorvathVehicleContactTest, WedgeIsOneSolidSectionOfEightCorners)
{
    StartOn(KorvathMaps::Exhibition, "KorvathTest=ContactWedge KorvathContactHeight=40");
    const UProceduralMeshComponent* Wedge = Cast<UProceduralMeshComponent>(Vehicle()->ContactTest.Fixture.Get());
    ASSERT_NE(Wedge, nullptr);
    const FProcMeshSection* Section = Wedge->GetProcMeshSection(0);
    ASSERT_NE(Section, nullptr);
    EXPECT_EQ(Section->Positions.size(), 8u);
    EXPECT_EQ(Section->Triangles.size(), 30u);
    EXPECT_TRUE(Section->bEnableCollision);
    const FBox Bounds = Wedge->GetLocalBounds();
    // Run 40 cm / tan 30 degrees, then 8 m of flat top; always 8 m wide.
    EXPECT_NEAR(Bounds.Max.X, 40.0 / std::tan(30.0 * KorvathMath::Pi / 180.0) + 800.0, 1e-6);
    EXPECT_NEAR(Bounds.Max.Y - Bounds.Min.Y, 800.0, 1e-9);
    EXPECT_NEAR(Bounds.Max.Z, 40.0, 1e-9);
}

// A gap under the safety gap is reached in two moves: the fixture first stands 0.9 m away, and after the vehicle has
// settled it is moved to the asked gap in front of the settled tyres; the launch waits half a second after that.
TEST_F(KorvathVehicleContactTest, ASmallGapIsTakenOnlyAfterTheVehicleHasSettled)
{
    StartOn(KorvathMaps::Exhibition, "KorvathTest=Contact KorvathContactGapM=0.3");
    AKorvathVehicle* Car = Vehicle();
    const FKorvathContactTestState& S = Car->ContactTest;
    ASSERT_TRUE(S.bSetupValid);
    EXPECT_NEAR(S.InitialSafetyGap, 0.9, 1e-12);
    EXPECT_FALSE(S.bFixturePlaced);
    RunFrames(3 * 60 + 10);
    ASSERT_TRUE(S.bFixturePlaced);
    EXPECT_GE(S.FixturePlacementTime, 3.0);
    EXPECT_NEAR(S.PlacementGap, static_cast<double>(0.3f), 1e-12);
    EXPECT_NEAR(S.WallPlaneOffset, S.PlacementEnvelopeProjection + S.PlacementGap, 1e-12);
    const UBoxComponent* Box = Cast<UBoxComponent>(S.Fixture.Get());
    ASSERT_NE(Box, nullptr);
    const FVector NearTopEdge = Box->GetComponentTransform().TransformPosition(FVector(-400.0, 0.0, 10.0));
    EXPECT_NEAR(NearTopEdge.X * 0.01, S.WallPlaneOffset, 1e-6);
    EXPECT_FALSE(S.bSeeded);
    RunFrames(60);
    EXPECT_TRUE(S.bSeeded);
    EXPECT_GE(S.LaunchTime, S.FixturePlacementTime + 0.5);
    EXPECT_EQ(S.InitialOverlapHits, 0);
    EXPECT_GT(S.LaunchEnvelopeGap, 0.2);
}

// An edge that cannot be found, or switches out of range, leave the vehicle where the run put it.
TEST_F(KorvathVehicleContactTest, RefusedScenariosNeitherSpawnNorMove)
{
    for (const char* Switches : {"KorvathTest=ContactCourseEntry15 KorvathCourseEntrySide=0.5",
                                 "KorvathTest=ContactCourseEntry15 KorvathCourseEntryAlongM=3",
                                 "KorvathTest=Contact KorvathContactVelocityYaw=180"})
    {
        StartOn(KorvathMaps::ObstacleCourse, Switches);
        AKorvathVehicle* Car = Vehicle();
        ASSERT_NE(Car, nullptr) << Switches;
        EXPECT_FALSE(Car->ContactTest.bSetupValid) << Switches;
        EXPECT_EQ(Car->ContactTest.Fixture.Get(), nullptr) << Switches;
        EXPECT_TRUE(Car->TestFixtures.empty()) << Switches;
        const FVector Location = Car->GetActorLocation();
        EXPECT_NEAR(Location.X, Car->TestStartLocation[0], 1e-9) << Switches;
        EXPECT_NEAR(Location.Y, Car->TestStartLocation[1], 1e-9) << Switches;
        StopEngine();
    }
}
