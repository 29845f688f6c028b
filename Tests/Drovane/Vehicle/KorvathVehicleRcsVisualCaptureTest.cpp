// The gas appearance capture's placement and lighting on the running vehicle: where each scenario puts it on the
// exhibition's first bridge or its second recovery point, and which lights the lighting switch puts out.
#include "KorvathVehicleTestWorld.h"

#include "Drovane/Course/KorvathCenterlineFrame.h"
#include "Drovane/Course/KorvathCourseLayout.h"
#include "Drovane/Course/KorvathCrossingFrame.h"
#include "Drovane/Course/KorvathRecoveryPoint.h"
#include "Engine/Scene/LightComponent.h"

#include <cmath>

using KorvathVehicleRcsVisualCapture = KorvathVehicleTestWorld;

// Expected places are worked out from the course frames, whose metres become centimetres, with the
// vehicle 96 cm above the surface in each scenario. Every case gets its own engine start, since
// placing happens during the start.
TEST_F(KorvathVehicleRcsVisualCapture, ScenariosPlaceTheVehicleBeneathTheBridgeBesideItOrOnTheRamp)
{
    const FKorvathCourseLayout& Layout = GetExhibitionLayout();
    const FKorvathCrossingFrame& Crossing = GetCourseStageFrames(Layout).front();
    const FKorvathCourseVector Upper = GetCenterlineFrame(Layout, Crossing.UpperSegment, 0.0).Tangent;
    const FKorvathCourseVector& Lower = Crossing.Tangent;
    const FKorvathRecoveryPoint& Ramp = GetCourseRecoveryPoints(Layout)[1];
    struct FCase
    {
        const char* Scenario;
        double X; // cm
        double Y; // cm
        double Z; // cm
        double YawDegrees;
    };
    // The edge case steps 125 cm sideways from the crossing, along the upper road's tangent turned
    // by 90 degrees: a tangent of (1, 0) shifts the vehicle by (0, 125) and gives a yaw of 0.
    // Beneath the bridge the yaw follows the lower road instead.
    const FCase Cases[] = {
        {"bridgebelow", 100.0 * Crossing.X, 100.0 * Crossing.Y, 100.0 * Crossing.LowerZ + 96.0,
         std::atan2(Lower.Y, Lower.X) * 57.29577951308232},
        {"Edge", 100.0 * Crossing.X - 125.0 * Upper.Y, 100.0 * Crossing.Y + 125.0 * Upper.X,
         100.0 * Crossing.UpperZ + 96.0, std::atan2(Upper.Y, Upper.X) * 57.29577951308232},
        {"Ramp", 100.0 * Ramp.X, 100.0 * Ramp.Y, 100.0 * Ramp.Z + 96.0, Ramp.YawDegrees},
    };
    for (const FCase& Case : Cases)
    {
        StartOn(KorvathMaps::Exhibition,
                std::string("KorvathTest=RcsFlight KorvathRcsVisualScenario=") + Case.Scenario);
        AKorvathVehicle* Car = Vehicle();
        ASSERT_NE(Car, nullptr) << Case.Scenario;
        const FVector At = Car->GetActorLocation();
        EXPECT_NEAR(At.X, Case.X, 0.5) << Case.Scenario;
        EXPECT_NEAR(At.Y, Case.Y, 0.5) << Case.Scenario;
        EXPECT_NEAR(At.Z, Case.Z, 0.5) << Case.Scenario;
        // The remainder brings the difference into -180 to 180, so that equal headings written a
        // full turn apart agree: -179.995 against 180 differs by -359.995, which becomes 0.005.
        EXPECT_NEAR(std::remainder(Car->GetActorRotation().Yaw - Case.YawDegrees, 360.0), 0.0, 0.01) << Case.Scenario;
        // The test's start must be recorded after the placing; otherwise it would still hold the
        // spot the map gave.
        EXPECT_EQ(Car->TestStartLocation[0], At.X) << Case.Scenario;
        EXPECT_EQ(Car->TestStartLocation[1], At.Y) << Case.Scenario;
        StopEngine();
    }
}

// Two ways of not being placed: an unknown name under the flight test is kept but moves nothing,
// and a valid name under another test is dropped altogether.
TEST_F(KorvathVehicleRcsVisualCapture, OnlyTheRcsTestsCaptureAndAnUnknownScenarioPlacesNothing)
{
    const FKorvathRecoveryPoint& Ramp = GetCourseRecoveryPoints(GetBasicTestLayout())[1];
    StartOn(KorvathMaps::BasicTest, "KorvathTest=RcsFlight KorvathRcsVisualScenario=Nowhere");
    const FVector At = Vehicle()->GetActorLocation();
    // More than 10 m from the ramp's recovery point, far beyond what settling on the wheels could
    // explain.
    EXPECT_GT(std::hypot(At.X - 100.0 * Ramp.X, At.Y - 100.0 * Ramp.Y), 1000.0);
    EXPECT_EQ(Vehicle()->RcsVisualScenario, "Nowhere") << "the capture sequence still runs";
    StopEngine();
    StartOn(KorvathMaps::BasicTest, "KorvathTest=Static KorvathRcsVisualScenario=Ramp");
    EXPECT_TRUE(Vehicle()->RcsVisualScenario.empty());
    EXPECT_GT(
        std::hypot(Vehicle()->GetActorLocation().X - 100.0 * Ramp.X, Vehicle()->GetActorLocation().Y - 100.0 * Ramp.Y),
        1000.0);
}

// Both settings darken the scene; they differ in the vehicle's beams, which stay lit for the first
// and go out for the second.
TEST_F(KorvathVehicleRcsVisualCapture, LightingSwitchPutsOutTheSceneAndForBlueOnlyTheBeams)
{
    struct FCase
    {
        const char* Lighting;
        bool bSceneDark;
        bool bBeamsOut;
    };
    const FCase Cases[] = {{"Dark", true, false}, {"blueonly", true, true}};
    for (const FCase& Case : Cases)
    {
        StartOn(KorvathMaps::BasicTest,
                std::string("KorvathTest=RcsFlight KorvathRcsVisualScenario=Ramp KorvathRcsVisualLighting=") +
                    Case.Lighting);
        AKorvathVehicle* Car = Vehicle();
        ASSERT_NE(Car, nullptr);
        // Put out once by the set-up; nothing lights them again before the capture's first phase.
        RunFrames(2);
        std::int32_t SceneLights = 0;
        std::int32_t LitSceneLights = 0;
        for (AActor* Actor : World()->GetActors<AActor>())
        {
            for (UActorComponent* Component : Actor->GetComponents())
            {
                const ULightComponent* Light = Cast<ULightComponent>(Component);
                // The vehicle's own lights are left out here, as its beams are counted separately
                // below.
                if (Actor != Car && Light != nullptr)
                {
                    ++SceneLights;
                    LitSceneLights += Light->GetIntensity() > 0.0f ? 1 : 0;
                }
            }
        }
        // Without this a map with no lights at all would pass as dark.
        ASSERT_GT(SceneLights, 0);
        EXPECT_EQ(LitSceneLights == 0, Case.bSceneDark) << Case.Lighting;
        std::int32_t Beams = 0;
        std::int32_t LitBeams = 0;
        for (const ULightComponent* Light : Car->VehicleLights)
        {
            // Beams are told from the vehicle's other lights by how their component names begin,
            // so renaming those components has to be followed here.
            const bool bBeam =
                Light->GetName().rfind("ModernHeadBeam", 0) == 0 || Light->GetName().rfind("ModernRoofBeam", 0) == 0;
            Beams += bBeam ? 1 : 0;
            LitBeams += bBeam && Light->GetIntensity() > 0.0f ? 1 : 0;
        }
        ASSERT_GT(Beams, 0);
        // This works both ways: when the beams should stay on, at least one must still be lit.
        EXPECT_EQ(LitBeams == 0, Case.bBeamsOut) << Case.Lighting;
        StopEngine();
    }
}
