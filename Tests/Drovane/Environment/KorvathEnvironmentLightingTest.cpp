/*
 * Checks how an environment lights its map: what the hour does to sun, moon, sky, stars, exposure
 * and route lamps, and how lights, housings and lenses are aimed. StartOn builds a world that
 * already holds a sun, spawns the environment, begins play and returns it with its clock stopped,
 * so a test can set an hour and read the result from the environment's own fields. The command
 * line is shared by the whole process, so Stop resets it along with the world. The aiming tests
 * disturb lights and instances by hand, then call SetUpSceneLighting again to see what it rewrites
 * and what it leaves.
 */
#include "Drovane/Environment/KorvathEnvironment.h"

#include "Drovane/Course/KorvathRouteLamp.h"
#include "Drovane/Environment/KorvathStarField.h"
#include "Drovane/Shared/KorvathTextMatch.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Core/ScopedTemporaryFolder.h"
#include "Engine/Framework/World.h"
#include "Engine/Object/Object.h"
#include "Engine/Scene/DirectionalLight.h"
#include "Engine/Scene/GeneratedMeshes.h"
#include "Engine/Scene/HierarchicalInstancedStaticMeshComponent.h"
#include "Engine/Scene/MaterialInstanceDynamic.h"
#include "Engine/Scene/MaterialSlots.h"
#include "Engine/Scene/PostProcessVolume.h"
#include "Engine/Scene/SkyLight.h"
#include "Engine/Scene/SpotLightComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr const char* ExhibitionMap = "/Game/Maps/VehicleExhibition";

// A world on one map whose environment has begun play with the given extra switches, its saved data in a folder of
// the test's own.
class KorvathEnvironmentLighting : public ::testing::Test
{
protected:
    void TearDown() override { Stop(); }

    // Works with or without a world, because StartOn calls it before the first world exists and
    // TearDown calls it after the last. Garbage is collected after World is cleared, so the
    // fixture holds no pointer to the destroyed world by then.
    void Stop()
    {
        if (World != nullptr)
        {
            World->DestroyWorld(EEndPlayReason::Quit);
            World = nullptr;
        }
        CollectGarbage();
        // The switches would otherwise carry over into the next test in the same process.
        FCommandLine::Set("");
    }

    // Every call ends the previous world, so a pointer from an earlier call must not be used
    // afterwards. The returned environment belongs to the world and lives until the next StartOn
    // or Stop.
    AKorvathEnvironment* StartOn(const char* MapPath, const std::string& Switches = "",
                                 ADirectionalLight** OutMapSun = nullptr)
    {
        Stop();
        // Set before the world is created, so the environment sees its saved-data folder and
        // switches from the start.
        FCommandLine::Set("-SavedDir=" + Saved.Get() + " " + Switches);
        FGeneratedMeshes::RegisterAll();
        World = UWorld::CreateWorld(EWorldType::Game, nullptr, MapPath);
        // Spawned before the environment and before play begins, so a sun is there to be found
        // when the environment looks for one.
        ADirectionalLight* MapSun = World->SpawnActor<ADirectionalLight>();
        if (OutMapSun != nullptr)
        {
            *OutMapSun = MapSun;
        }
        auto* Environment = World->SpawnActor<AKorvathEnvironment>();
        World->BeginPlay();
        // With the cycle off, the hour stays where a test puts it. This comes after BeginPlay so
        // that nothing done there can turn the cycle back on.
        Environment->SetDayNightCycle(false);
        return Environment;
    }

    // Compares the whole name and returns null when no component matches, so callers assert on the
    // result before using it.
    static UHierarchicalInstancedStaticMeshComponent* Find(const AKorvathEnvironment& Environment, const char* Name)
    {
        for (UHierarchicalInstancedStaticMeshComponent* Component : Environment.Instances)
        {
            if (Component->GetName() == Name)
            {
                return Component;
            }
        }
        return nullptr;
    }

    // A bad index fails the test but does not stop it; the caller then gets a default transform,
    // and its own comparison may fail as well.
    static FTransform InstanceOf(const UInstancedStaticMeshComponent* Component, std::int32_t Index)
    {
        FTransform Transform;
        EXPECT_TRUE(Component->GetInstanceTransform(Index, Transform));
        return Transform;
    }

    FScopedTemporaryFolder Saved;
    UWorld* World = nullptr;
};

// Returns -1 when there is no night material or it lacks the parameter. The expected values are 0
// and 40, so a missing parameter cannot pass for a lamp that is merely dark.
float NightBrightnessOf(const AKorvathEnvironment& Environment)
{
    float Value = -1.0f;
    return Environment.NightMaterial != nullptr &&
                   Environment.NightMaterial->GetScalarParameterValue("NightBrightness", Value)
               ? Value
               : -1.0f;
}

// Location is compared to 1e-9 and rotation and scale to 1e-12, tight enough to tell an untouched
// instance from one that was recomputed to nearly the same place. What names the part in the
// failure text.
void ExpectSameTransform(const FTransform& A, const FTransform& B, const char* What)
{
    EXPECT_TRUE(A.GetLocation().Equals(B.GetLocation(), 1e-9)) << What;
    EXPECT_TRUE(A.GetRotation().Equals(B.GetRotation(), 1e-12)) << What;
    EXPECT_TRUE(A.GetScale3D().Equals(B.GetScale3D(), 1e-12)) << What;
}
} // namespace

// Each map runs once without and once with the switch, and each world goes from 23:00 to 12:00.
// Going from night to noon in one world shows that the lights are put out again, not just that
// they start dark.
TEST_F(KorvathEnvironmentLighting, RouteLightsLightAtNightOnlyAndNeverWithTheSwitch)
{
    struct FCase
    {
        const char* Map;
        std::int32_t LitAtNight;
    };
    const FCase Cases[] = {
        {ExhibitionMap, 15},
        {"/Game/Maps/BasicTestTrack", 12},
        {"/Game/Maps/ObstacleCourse", 15},
    };
    for (const FCase& Case : Cases)
    {
        for (const bool bSwitch : {false, true})
        {
            SCOPED_TRACE(std::string(Case.Map) + (bSwitch ? " with KorvathSceneLightsOff" : ""));
            AKorvathEnvironment* Environment = StartOn(Case.Map, bSwitch ? "KorvathSceneLightsOff" : "");
            EXPECT_EQ(Environment->bSceneSpotsDisabled, bSwitch);
            Environment->SetHour(23.0f);
            EXPECT_TRUE(Environment->IsNight());
            EXPECT_EQ(Environment->CountLitRouteLights(), bSwitch ? 0 : Case.LitAtNight);
            ASSERT_NE(Environment->Stars, nullptr);
            EXPECT_TRUE(Environment->Stars->IsVisible()) << "the stars shine whatever the switch";
            EXPECT_EQ(NightBrightnessOf(*Environment), 40.0f) << "and the lamps glow";
            // The count alone would pass if the wrong lamps were lit, so each light is matched
            // with its own lamp's bEnabled. With the switch on the loop ends at once, since the
            // count of zero already covers every light.
            for (std::size_t I = 0; I < Environment->RouteLights.size() && !bSwitch; ++I)
            {
                EXPECT_EQ(Environment->RouteLights[I]->IsVisible(), Environment->RouteLamps[I].bEnabled) << I;
            }

            Environment->SetHour(12.0f);
            EXPECT_FALSE(Environment->IsNight());
            EXPECT_EQ(Environment->CountLitRouteLights(), 0);
            EXPECT_FALSE(Environment->Stars->IsVisible());
            EXPECT_EQ(NightBrightnessOf(*Environment), 0.0f);
        }
    }
}

// The environment has to adopt the sun it finds and add its own moon. If it took the map's light
// for both, one light would have to point two ways at once.
TEST_F(KorvathEnvironmentLighting, TheMapsSunIsUsedAndTheMoonIsTheEnvironmentsOwn)
{
    ADirectionalLight* MapSun = nullptr;
    AKorvathEnvironment* Environment = StartOn(ExhibitionMap, "", &MapSun);
    EXPECT_EQ(Environment->Sun.Get(), MapSun);
    ASSERT_TRUE(Environment->Moon.IsValid());
    EXPECT_NE(Environment->Moon.Get(), MapSun);
    ASSERT_TRUE(Environment->Sky.IsValid()) << "made when the map has none";
    ASSERT_TRUE(Environment->Post.IsValid());
    EXPECT_TRUE(Environment->Post->bUnbound);

    const UDirectionalLightComponent* SunLight = MapSun->GetLightComponent();
    EXPECT_EQ(SunLight->GetMobility(), EComponentMobility::Movable);
    EXPECT_TRUE(SunLight->IsUsedAsAtmosphereSunLight());
    EXPECT_EQ(SunLight->GetAtmosphereSunLightIndex(), 0);
    EXPECT_FLOAT_EQ(SunLight->GetLightSourceAngle(), 0.54f);
    EXPECT_EQ(SunLight->GetContactShadowLength(), 35.0f);
    EXPECT_TRUE(SunLight->IsContactShadowLengthInWorldSpace());
    const UDirectionalLightComponent* MoonLight = Environment->Moon->GetLightComponent();
    EXPECT_EQ(MoonLight->GetAtmosphereSunLightIndex(), 1);
    // The linear colour goes through the same sRGB conversion as the light's stored colour, so the
    // comparison is between bytes and needs no tolerance.
    EXPECT_EQ(MoonLight->GetLightFColor(), FLinearColor(0.5f, 0.65f, 1.0f, 1.0f).ToFColor(true));
    EXPECT_TRUE(Environment->Sky->GetLightComponent()->IsRealTimeCaptureEnabled());
}

TEST_F(KorvathEnvironmentLighting, TheHourTurnsSunMoonSkyAndExposure)
{
    AKorvathEnvironment* Environment = StartOn(ExhibitionMap);
    struct FCase
    {
        float Hour;
        double SunPitch;
        double SunYaw;
        float SunIntensity;
        double MoonPitch;
        double MoonYaw;
        float MoonIntensity;
        float SkyIntensity;
        float ExposureBias;
    };
    // Sun yaw gains 15 degrees an hour: -163 at 6.0, -160 at 6.2, -73 at 12. Sun pitch fits -45 *
    // sin(15 * (hour - 6)) in degrees, so 6.2 gives -45 * sin(3) = -2.3551. Moon yaw is sun yaw
    // plus 180, and moon pitch stays at -15 or steeper. Hour 6.0 still has night values, with moon
    // 0.22 and sky 0.18, while 6.2 already has day values.
    const FCase Cases[] = {
        {12.0f, -45.0, -73.0, 65000.0f, -15.0, 107.0, 0.0f, 1.0f, -12.0f},
        {6.0f, 0.0, -163.0, 0.0f, -15.0, 17.0, 0.22f, 0.18f, -4.0f},
        {6.2f, -2.3551, -160.0, 6803.7f, -15.0, 20.0, 0.0f, 1.0f, -5.9031f},
        {0.0f, 45.0, -253.0, 0.0f, -45.0, -73.0, 0.22f, 0.18f, -4.0f},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Hour);
        Environment->SetHour(Case.Hour);
        // Rotations are compared as directions: the actor may hold an equivalent rotator.
        const FVector SunForward = FRotator(Case.SunPitch, Case.SunYaw, 0.0).Vector();
        const FVector MoonForward = FRotator(Case.MoonPitch, Case.MoonYaw, 0.0).Vector();
        EXPECT_TRUE(Environment->Sun->GetActorForwardVector().Equals(SunForward, 1e-4));
        EXPECT_TRUE(Environment->Moon->GetActorForwardVector().Equals(MoonForward, 1e-4));
        EXPECT_NEAR(Environment->Sun->GetLightComponent()->GetIntensity(), Case.SunIntensity, 0.05f);
        EXPECT_EQ(Environment->Moon->GetLightComponent()->GetIntensity(), Case.MoonIntensity);
        EXPECT_EQ(Environment->Sky->GetLightComponent()->GetIntensity(), Case.SkyIntensity);
        const FPostProcessSettings& Post = Environment->Post->Settings;
        EXPECT_TRUE(Post.bOverride_AutoExposureBias);
        EXPECT_NEAR(Post.AutoExposureBias, Case.ExposureBias, 1e-4f);
    }
    // These settings are read once after the loop, because they do not depend on the hour; the
    // last case, midnight, is still in force here.
    const FPostProcessSettings& Post = Environment->Post->Settings;
    EXPECT_EQ(Post.BloomIntensity, 0.18f);
    EXPECT_EQ(Post.AutoExposureMethod, EAutoExposureMethod::Manual);
    EXPECT_FALSE(Post.bAutoExposureApplyPhysicalCameraExposure);
    EXPECT_EQ(Post.RayLightingMode, ERayLightingMode::HitLightingForReflections);
    EXPECT_EQ(Post.MaxReflectionBounces, 2);
    EXPECT_TRUE(Post.bOverride_MaxReflectionBounces && Post.bOverride_RayLightingMode);
}

// The first star is pinned to exact figures so that a change in how the positions are generated
// shows up, while the loop checks the dome's bounds for every star.
TEST_F(KorvathEnvironmentLighting, StarsLieOnTheirDomeAndShineOnlyAtNight)
{
    AKorvathEnvironment* Environment = StartOn(ExhibitionMap);
    UHierarchicalInstancedStaticMeshComponent* Stars = Environment->Stars;
    ASSERT_NE(Stars, nullptr);
    EXPECT_EQ(Stars->GetName(), "NightStars");
    EXPECT_EQ(Stars->GetAttachParent(), Environment->Root);
    EXPECT_FALSE(Stars->IsCollisionEnabled());
    EXPECT_FALSE(Stars->GetCastShadow());
    EXPECT_FALSE(Stars->IsVisibleInRayTracing());
    ASSERT_EQ(Stars->GetInstanceCount(), KorvathStarCount);
    const FTransform First = InstanceOf(Stars, 0);
    EXPECT_NEAR(First.GetLocation().X, -70757.4, 0.1);
    EXPECT_NEAR(First.GetLocation().Y, 323568.8, 0.1);
    EXPECT_NEAR(First.GetLocation().Z, 113122.1, 0.1);
    EXPECT_NEAR(First.GetScale3D().X, 4.7282, 1e-4);
    EXPECT_TRUE(First.GetRotation().Equals(FQuat::Identity, 0.0));
    for (std::int32_t I = 0; I < Stars->GetInstanceCount(); ++I)
    {
        const FVector Star = InstanceOf(Stars, I).GetLocation();
        // A star's height over the dome's radius is the sine of its elevation. The first star
        // gives 113122.1 / 350000 = 0.323, inside the range from 0.15 up to but not including
        // 0.98, which keeps stars off the horizon and away from the zenith.
        const double Sine = Star.Z / 350000.0;
        EXPECT_NEAR(Star.Size(), 350000.0, 0.05) << I; // the height's sine is single precision
        EXPECT_TRUE(Sine >= 0.15 && Sine < 0.98) << I;
    }
    Environment->SetHour(12.0f);
    EXPECT_FALSE(Stars->IsVisible());
    Environment->SetHour(6.0f);
    EXPECT_TRUE(Stars->IsVisible());
}

TEST_F(KorvathEnvironmentLighting, NightLampsGlowWithTheNightMaterialAndLensesByTheirLampsPower)
{
    AKorvathEnvironment* Environment = StartOn(ExhibitionMap);
    ASSERT_NE(Environment->NightMaterial, nullptr);
    EXPECT_EQ(Environment->NightMaterial->GetBaseMaterialName(), "M_RouteLamp");
    std::int32_t NightLampComponents = 0;
    for (const UHierarchicalInstancedStaticMeshComponent* Component : Environment->Instances)
    {
        if (!KorvathText::ContainsIgnoreCase(Component->GetName(), "NightLamp"))
        {
            continue;
        }
        ++NightLampComponents;
        SCOPED_TRACE(Component->GetName());
        EXPECT_EQ(FMaterialSlots::GetMaterial(Component, 0), Environment->NightMaterial);
        EXPECT_EQ(Component->GetNumCustomDataFloats(), 1);
        const bool bLenses = Component->GetName() == "NightLampTowerLenses";
        for (std::int32_t I = 0; I < Component->GetInstanceCount(); ++I)
        {
            const bool bPowered = !bLenses || Environment->RouteLamps[static_cast<std::size_t>(I)].bEnabled;
            EXPECT_EQ(Component->GetCustomDataValue(I, 0), bPowered ? 1.0f : 0.0f) << I;
        }
    }
    EXPECT_EQ(NightLampComponents, 2) << "the stud lamps and the tower lenses";
}

// A lamp whose aim point lies on a surface facing away from its light keeps what the dressing gave it, and its
// lens still shows its power; the other lamps look at their aim points.
TEST_F(KorvathEnvironmentLighting, ALampAimedAtASurfaceFacingAwayKeepsItsDressing)
{
    AKorvathEnvironment* Environment = StartOn(ExhibitionMap);
    UHierarchicalInstancedStaticMeshComponent* Housings = Find(*Environment, "FloodTowerFixtures");
    UHierarchicalInstancedStaticMeshComponent* Lenses = Find(*Environment, "NightLampTowerLenses");
    ASSERT_NE(Housings, nullptr);
    ASSERT_NE(Lenses, nullptr);
    // The list's size stands for "not found": the loop stops at the first match, and the assertion
    // after it fails if Away never changed. The lamp must be unpowered so that a lens value of 0
    // can be told from the 1 written below.
    std::size_t Away = Environment->RouteLamps.size();
    for (std::size_t I = 0; I < Environment->RouteLamps.size() && Away == Environment->RouteLamps.size(); ++I)
    {
        const FKorvathRouteLamp& Lamp = Environment->RouteLamps[I];
        Away = !Lamp.bEnabled && Lamp.AimNormal.Z > 0.99 && Lamp.Aim.Z >= 0.0 ? I : Away;
    }
    ASSERT_LT(Away, Environment->RouteLamps.size()) << "an unpowered lamp aimed at level ground";
    const std::int32_t Index = static_cast<std::int32_t>(Away);
    const FKorvathRouteLamp Lamp = Environment->RouteLamps[Away];

    // The light moves under the floor, 20 m off: its aim point's ground now faces away from it.
    USpotLightComponent* Light = Environment->RouteLights[Away];
    // Aim is in metres and the world in centimetres, hence the factor 100. The aim point is at
    // height 0 or above with its normal pointing up, so a light at -300 lies behind that surface.
    const FVector Under(Lamp.Aim.X * 100.0 + 2000.0, Lamp.Aim.Y * 100.0, -300.0);
    const FRotator Kept(10.0, 20.0, 0.0);
    // Odd values that a real aiming pass is unlikely to produce, so finding them again afterwards
    // means the light was skipped and not set to the same numbers.
    Light->SetWorldLocationAndRotation(Under, Kept.Quaternion());
    Light->SetOuterConeAngle(21.0f);
    Light->SetInnerConeAngle(11.0f);
    Light->SetIntensity(123.0f);
    Light->SetAttenuationRadius(456.0f);
    Lenses->SetCustomDataValue(Index, 0, 1.0f);
    // Each lamp has two fixture instances and its housing is the second, so lamp 3 has its housing
    // at instance 7.
    const FTransform Housing = InstanceOf(Housings, 2 * Index + 1);
    const FTransform Lens = InstanceOf(Lenses, Index);

    Environment->SetUpSceneLighting();
    // Bound after the call, so the reference does not depend on the list keeping its storage while
    // the lighting is set up.
    const FKorvathRouteLamp& After = Environment->RouteLamps[Away];
    EXPECT_TRUE(Light->GetComponentRotation().Equals(Kept, 1e-6));
    EXPECT_EQ(Light->GetOuterConeAngle(), 21.0f);
    EXPECT_EQ(Light->GetInnerConeAngle(), 11.0f);
    EXPECT_EQ(Light->GetIntensity(), 123.0f);
    EXPECT_EQ(Light->GetAttenuationRadius(), 456.0f);
    const FKorvathRouteLamp Placed = GetRouteLamps(Environment->EnsureTrackModel())[Away];
    EXPECT_EQ(After.Light.X, Placed.Light.X) << "the lamp keeps the position the course model gave it";
    EXPECT_EQ(After.Light.Y, Placed.Light.Y);
    EXPECT_EQ(After.Light.Z, Placed.Light.Z);
    ExpectSameTransform(InstanceOf(Housings, 2 * Index + 1), Housing, "housing");
    ExpectSameTransform(InstanceOf(Lenses, Index), Lens, "lens");
    EXPECT_EQ(Lenses->GetCustomDataValue(Index, 0), 0.0f) << "an unpowered lamp's lens stays dark";

    std::int32_t Aimed = 0;
    for (std::size_t I = 0; I < Environment->RouteLamps.size(); ++I)
    {
        if (I == Away)
        {
            continue;
        }
        const FKorvathRouteLamp& Other = Environment->RouteLamps[I];
        const FVector Source = Environment->RouteLights[I]->GetComponentLocation();
        const FVector Beam = (FVector(Other.Aim.X, Other.Aim.Y, Other.Aim.Z) * 100.0 - Source).GetSafeNormal();
        Aimed += Environment->RouteLights[I]->GetForwardVector().Equals(Beam, 1e-6) ? 1 : 0;
        // An aimed housing sits 20 cm behind its light along the beam and faces the same way, with
        // a fixed scale.
        FTransform Expected(Beam.Rotation().Quaternion(), Source - Beam * 20.0, FVector(0.28, 0.95, 0.45));
        ExpectSameTransform(InstanceOf(Housings, static_cast<std::int32_t>(2 * I + 1)), Expected, "aimed housing");
    }
    // Every lamp but the one moved must look at its aim point, so one skipped by mistake fails
    // here.
    EXPECT_EQ(Aimed, static_cast<std::int32_t>(Environment->RouteLamps.size()) - 1);
}

TEST_F(KorvathEnvironmentLighting, HousingsOfAnotherCountAreLeftWhileTheLightsAreAimed)
{
    AKorvathEnvironment* Environment = StartOn(ExhibitionMap);
    UHierarchicalInstancedStaticMeshComponent* Housings = Find(*Environment, "FloodTowerFixtures");
    ASSERT_NE(Housings, nullptr);
    ASSERT_FALSE(Environment->RouteLights.empty());
    const FTransform Moved(FQuat::Identity, FVector(1.0, 2.0, 3.0), FVector(0.5));
    // Instance 1 is the housing of lamp 0. The extra instance added next breaks the rule of two
    // per lamp, so indices can no longer be trusted to pair housings with lamps and none may be
    // moved.
    Housings->UpdateInstanceTransform(1, Moved);
    Housings->AddInstance(FTransform(FVector(0.0, 0.0, -5000.0)));
    USpotLightComponent* Light = Environment->RouteLights[0];
    // Turned to a known direction first, so that the beam check below shows this call aimed the
    // light.
    Light->SetWorldRotation(FRotator(0.0, 0.0, 0.0));

    Environment->SetUpSceneLighting();
    ExpectSameTransform(InstanceOf(Housings, 1), Moved, "housing of a list of another length");
    const FKorvathRouteLamp& Lamp = Environment->RouteLamps[0];
    const FVector Beam =
        (FVector(Lamp.Aim.X, Lamp.Aim.Y, Lamp.Aim.Z) * 100.0 - Light->GetComponentLocation()).GetSafeNormal();
    EXPECT_TRUE(Light->GetForwardVector().Equals(Beam, 1e-6)) << "the light itself is aimed";
}
