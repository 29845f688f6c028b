// The vehicle's lamps and gauges on a running vehicle: rear-lamp modes from the published brake level and the
// headlight switch, lenses and lights touched only on a change, instrument glow and needles from the state.
#include "KorvathVehicleTestWorld.h"

#include "Engine/Scene/MaterialInstanceDynamic.h"
#include "Engine/Scene/SpotLightComponent.h"
#include "Engine/Scene/StaticMeshComponent.h"

#include <cmath>

namespace
{
class KorvathVehicleLampsWorld : public KorvathVehicleTestWorld
{
protected:
    // Two needles more beside the body's own lamps (two rear spot lights with their lenses and halos, two front
    // lamp lenses), with no rear-lamp mode applied yet.
    void FitLamps(AKorvathVehicle& Car)
    {
        for (int Index = 0; Index < 2; ++Index)
        {
            Car.GaugeNeedles.push_back(NewObject<UStaticMeshComponent>(&Car));
        }
        ASSERT_EQ(Car.RearLights.size(), 2u);
        ASSERT_EQ(Car.RearHaloMaterials.size(), 2u);
        Car.RearLampMode = -1;
    }

    void SetBrakeLevel(AKorvathVehicle& Car, double Level)
    {
        FScopeLock Lock(Car.VehicleLock);
        Car.BrakeLightLevel = Level;
    }

    static float Scalar(const UMaterialInstanceDynamic* Material, std::string_view Name)
    {
        float Value = -1.0f;
        return Material->GetScalarParameterValue(Name, Value) ? Value : -1.0f;
    }
};
} // namespace

TEST_F(KorvathVehicleLampsWorld, LampsAndNeedlesFollowTheVehicleAndAreTouchedOnlyOnAChange)
{
    StartOn(KorvathMaps::ObstacleCourse);
    AKorvathVehicle* Car = Vehicle();
    FitLamps(*Car);
    struct FCase
    {
        const char* Name;
        double Brake;
        bool bHeadlights;
        std::int32_t Mode;
        float Intensity;
        float Glow;
        bool bVisible;
    };
    const FCase Cases[] = {
        {"headlights on", 0.0, true, 1, 12.0f, 1.6f, true},
        {"brake at exactly 0.02", 0.02, true, 1, 12.0f, 1.6f, true},
        {"brake at 0.0201", 0.0201, true, 2, 180.0f, 24.0f, true},
        {"headlights off while braking", 0.5, false, 2, 180.0f, 24.0f, true},
        {"all off", 0.0, false, 0, 0.0f, 0.0f, false},
    };
    for (const FCase& Case : Cases)
    {
        SetBrakeLevel(*Car, Case.Brake);
        Car->SetHeadlights(Case.bHeadlights);
        EXPECT_EQ(Car->RearLampMode, Case.Mode) << Case.Name;
        EXPECT_EQ(Car->RearLights[1]->GetIntensity(), Case.Intensity) << Case.Name;
        EXPECT_EQ(Car->RearLights[0]->IsVisible(), Case.bVisible) << Case.Name;
        EXPECT_EQ(Scalar(Car->RearLampMaterials[0], "RearGlow"), Case.Glow) << Case.Name;
        EXPECT_EQ(Scalar(Car->RearHaloMaterials[1], "RearGlow"), Case.Glow) << Case.Name;
        EXPECT_EQ(Scalar(Car->FrontLampMaterials[0], "HeadlightGlow"), Case.bHeadlights ? 1.0f : 0.0f) << Case.Name;
    }

    // Without a mode change nothing is touched again.
    Car->RearLights[0]->SetIntensity(7.0f);
    Car->SetHeadlights(false);
    EXPECT_EQ(Car->RearLights[0]->GetIntensity(), 7.0f);

    const FJsonObject Report = Car->BuildLightDiagnostics();
    double Mode = -1.0;
    std::vector<FJsonValue> Lamps;
    EXPECT_TRUE(Report.TryGetNumberField("mode", Mode));
    EXPECT_EQ(Mode, 0.0);
    ASSERT_TRUE(Report.TryGetArrayField("lamps", Lamps));
    EXPECT_EQ(Lamps.size(), 2u);

    // Needles and instrument glow from the published state.
    {
        FScopeLock Lock(Car->VehicleLock);
        Car->StateSnapshot.Speed = 0.0;
        Car->StateSnapshot.EngineRpm = 3000.0;
        Car->StateSnapshot.bEngineRunning = true;
        Car->bSimulationPaused = true; // keeps the physics step from publishing over the state set here
    }
    RunFrames(1);
    // Needle 0 points to 225 degrees: its midpoint lies 2.25 cm from the dial centre towards (cos, sin) 225.
    const FVector Speed = Car->GaugeNeedles[0]->GetRelativeLocation();
    EXPECT_NEAR(Speed.Y, -45.0 + 2.25 * std::cos(225.0 * 3.14159265358979323846 / 180.0), 1e-4);
    EXPECT_NEAR(Speed.Z, 71.0 + 2.25 * std::sin(225.0 * 3.14159265358979323846 / 180.0), 1e-4);
    // Needle 1 at half scale points straight up.
    const FVector Revs = Car->GaugeNeedles[1]->GetRelativeLocation();
    EXPECT_NEAR(Revs.Y, -27.0, 1e-4);
    EXPECT_NEAR(Revs.Z, 73.25, 1e-4);
    EXPECT_EQ(Car->InstrumentGlowOn, 1);
}

TEST_F(KorvathVehicleLampsWorld, RearSpotsOffKeepTheLightsDarkButTheLensesFollow)
{
    StartOn(KorvathMaps::ObstacleCourse, "-KorvathRearSpotsOff");
    AKorvathVehicle* Car = Vehicle();
    FitLamps(*Car);
    SetBrakeLevel(*Car, 1.0);
    Car->SetHeadlights(true);
    EXPECT_EQ(Car->RearLampMode, 2);
    EXPECT_FALSE(Car->RearLights[0]->IsVisible());
    EXPECT_EQ(Scalar(Car->RearLampMaterials[0], "RearGlow"), 24.0f);
}
