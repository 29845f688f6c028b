/*
 * Spawns the environment actor in a bare game world and checks the track it reports, the places it
 * offers for recovery and the hour it keeps. Each world is destroyed and garbage collected once
 * its checks are done, so the actor pointer must not be used after that.
 */
#include "Drovane/KorvathEnvironment.h"
#include "Drovane/Course/KorvathRecoveryPoint.h"
#include "Engine/Framework/World.h"
#include "Engine/Object/Object.h"

#include <gtest/gtest.h>

TEST(KorvathEnvironment, TrackIdComesFromTheMapNameThenTheProperty)
{
    struct FCase
    {
        const char* MapPath;
        const char* Property;
        const char* Expected;
    };
    // Map names match in part and without regard to case. The property counts only where the name
    // matches nothing, and an empty one then falls back to exhibition.
    const FCase Cases[] = {
        {"/Game/Maps/ObstacleCourse", "exhibition", "obstacle-course"},
        {"/Game/Maps/obstaclecourse_v2", "", "obstacle-course"},
        {"/Game/Maps/BasicTestTrack", "hill", "basic-test"},
        {"/Game/Maps/VehicleExhibition", "hill", "exhibition"},
        {"/Game/Maps/Custom", "hill", "hill"},
        {"/Game/Maps/Custom", "", "exhibition"},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(std::string(Case.MapPath) + " / " + Case.Property);
        // The map path is handed over at creation, so each case builds a world of its own.
        UWorld* World = UWorld::CreateWorld(EWorldType::Game, nullptr, Case.MapPath);
        auto* Environment = World->SpawnActor<AKorvathEnvironment>();
        Environment->TrackIdentifier = Case.Property;
        EXPECT_EQ(Environment->GetTrackId(), Case.Expected);
        World->DestroyWorld(EEndPlayReason::Quit);
        CollectGarbage();
    }
}

TEST(KorvathEnvironment, RecoveryTransformsRaiseThePointAndClampTheIndex)
{
    UWorld* World = UWorld::CreateWorld(EWorldType::Game, nullptr, "/Game/Maps/BasicTestTrack");
    auto* Environment = World->SpawnActor<AKorvathEnvironment>();
    const std::vector<FKorvathRecoveryPoint>& Points = GetCourseRecoveryPoints(GetBasicTestLayout());
    // With two points or more, index 1 is a real entry and the first and last are separate ones,
    // so clamping to the wrong end can show up.
    ASSERT_GE(Points.size(), 2u);
    const std::int32_t Last = static_cast<std::int32_t>(Points.size()) - 1;
    struct FCase
    {
        std::int32_t Index;
        std::int32_t Point;
    };
    const FCase Cases[] = {{-3, 0}, {0, 0}, {1, 1}, {Last, Last}, {Last + 50, Last}};
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Index);
        const FKorvathRecoveryPoint& Point = Points[static_cast<std::size_t>(Case.Point)];
        const FTransform Transform = Environment->RecoveryTransform(Case.Index);
        EXPECT_NEAR(Transform.GetLocation().X, Point.X * 100.0, 1e-9);
        EXPECT_NEAR(Transform.GetLocation().Y, Point.Y * 100.0, 1e-9);
        // Course coordinates are scaled by 100, and the height alone then gets 96 more: a point at
        // Z 1.5 is expected at 246.
        EXPECT_NEAR(Transform.GetLocation().Z, Point.Z * 100.0 + 96.0, 1e-9);
        EXPECT_NEAR(Transform.Rotator().Yaw, Point.YawDegrees, 1e-9);
        EXPECT_NEAR(Transform.Rotator().Pitch, 0.0, 1e-9);
        EXPECT_EQ(Transform.GetScale3D(), FVector(1.0, 1.0, 1.0));
    }
    World->DestroyWorld(EEndPlayReason::Quit);
    CollectGarbage();
}

TEST(KorvathEnvironment, HourIsClampedThenWrapped)
{
    UWorld* World = UWorld::CreateWorld(EWorldType::Game);
    auto* Environment = World->SpawnActor<AKorvathEnvironment>();
    struct FCase
    {
        double Hour;
        double Expected;
    };
    // Clamping to 0..24 comes first, then 24 wraps to 0. So 30 becomes 24 and then 0, where
    // wrapping alone would give 6, and -2 becomes 0 rather than 22.
    const FCase Cases[] = {{-2.0, 0.0}, {7.5, 7.5}, {24.0, 0.0}, {30.0, 0.0}, {23.75, 23.75}};
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Hour);
        Environment->SetHour(Case.Hour);
        EXPECT_EQ(Environment->GetHour(), Case.Expected);
    }
    World->DestroyWorld(EEndPlayReason::Quit);
    CollectGarbage();
}
