/*
 * Checks the lighting report that the environment writes as JSON: the entries for the route lamps,
 * the arena light levels and the switch that turns the scene lights off. Each test starts the
 * circuit map, changes lamp records, light components or dressing, then builds the report afresh
 * and reads it through the small helpers below. RouteLamps holds the design records and
 * RouteLights the components, paired by index, so the tests can disturb one without the other.
 * Records are in metres and world positions in centimetres, hence the factors of 100.
 */
#include "TrackMeasurementFixture.h"

#include "Drovane/Environment/KorvathDressingMeshes.h"
#include "Engine/Core/Rotator.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/Framework/SceneComponent.h"
#include "Engine/Scene/HierarchicalInstancedStaticMeshComponent.h"
#include "Engine/Scene/SpotLightComponent.h"
#include "Engine/Scene/StaticMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace
{
class KorvathSceneLightingDiagnostics : public FTrackMeasurementWorld
{
};

double Number(const FJsonObject& Object, const char* Key)
{
    // No test here expects this number, so a missing field does not pass as a measured zero in the
    // comparison that follows.
    double Value = -12345.0;
    EXPECT_TRUE(Object.TryGetNumberField(Key, Value)) << Key;
    return Value;
}

bool Flag(const FJsonObject& Object, const char* Key)
{
    // False is also a legitimate answer, so only the expectation on the next line tells a missing
    // field from one that is off.
    bool bValue = false;
    EXPECT_TRUE(Object.TryGetBoolField(Key, bValue)) << Key;
    return bValue;
}

std::vector<FJsonObject> Lamps(const FJsonObject& Out)
{
    std::vector<FJsonValue> Values;
    EXPECT_TRUE(Out.TryGetArrayField("sceneSpotlights", Values));
    // Sized up front: an entry that is not an object fails its expectation but keeps its slot, and
    // later entries do not shift.
    std::vector<FJsonObject> Result(Values.size());
    for (std::size_t I = 0; I < Values.size(); ++I)
    {
        EXPECT_TRUE(Values[I].TryGetObject(Result[I]));
    }
    return Result;
}

FJsonObject Lighting(AKorvathEnvironment& Environment)
{
    FJsonObject Out;
    // Without a controller the entries still carry "projected"; the last test passes a real one to
    // get screen positions.
    Environment.AddSceneLightingDiagnostics(Out, nullptr);
    return Out;
}

// Gives the aimed point in world centimetres, raised 2 cm along the ground normal. An aim of (1,
// 2, 0) m with an upright normal becomes (100, 200, 2).
FVector TargetOf(const FKorvathRouteLamp& Lamp)
{
    return FVector(Lamp.Aim.X, Lamp.Aim.Y, Lamp.Aim.Z) * 100.0 +
           FVector(Lamp.AimNormal.X, Lamp.AimNormal.Y, Lamp.AimNormal.Z) * 2.0;
}

// The order matters in both lists, because the test compares them with GetKeys() as sequences.
// These keys come from the lamp record and are present even when the lamp has no light.
const std::vector<std::string> DesignKeys = {
    "index",  "targetLux", "peakCandela", "outerConeDeg", "beamFullAngleDeg", "innerFullAngleDeg",
    "rangeM", "targetX",   "targetY",     "targetZ",      "nightEnabled"};
const std::vector<std::string> LightKeys = {"movable",
                                            "active",
                                            "horizontalThrowM",
                                            "downwardPitchDeg",
                                            "actualCandela",
                                            "actualOuterConeDeg",
                                            "actualInnerConeDeg",
                                            "actualRangeM",
                                            "footprintClippedByScene"};
} // namespace

// Takes the light from two lamps in two ways, a null slot and an array that is too short, and
// expects both to give the shortened entry.
TEST_F(KorvathSceneLightingDiagnostics, EntriesKeepTheirKeyOrderWithAndWithoutALight)
{
    AKorvathEnvironment* Environment = StartOn(KorvathSpeedCircuitMap, 23.0f);
    // With three lamps, the second loses its light to the null slot, the third to the shortened
    // array, and the first stays lit for comparison.
    ASSERT_GE(Environment->RouteLights.size(), 3u);
    Environment->RouteLights[1] = nullptr;
    Environment->RouteLights.pop_back();
    const FJsonObject Out = Lighting(*Environment);
    EXPECT_EQ(Out.GetKeys(), (std::vector<std::string>{"arenaTowerCount", "perimeterTowerCount", "interiorTowerCount",
                                                       "sceneSpotlightCount", "shadowedSceneLights", "guideLightCount",
                                                       "legacyLampPostCount", "unoccludedSpotTargets",
                                                       "sceneSpotsDisabled", "sceneSpotlights"}));
    const std::vector<FJsonObject> Entries = Lamps(Out);
    ASSERT_EQ(Entries.size(), Environment->RouteLamps.size());
    for (std::size_t I = 0; I < Entries.size(); ++I)
    {
        std::vector<std::string> Keys = DesignKeys;
        // For three entries this is true for index 0 alone: index 1 has the null light and index 2
        // lies past the end of RouteLights.
        const bool bLit = I != 1 && I + 1 != Entries.size();
        if (bLit)
        {
            Keys.insert(Keys.end(), LightKeys.begin(), LightKeys.end());
            // The area is absent when the beam does not close on the ground, so its key is
            // expected only where the entry has it, directly after the other light keys.
            if (Entries[I].HasField("actualConeAreaM2"))
            {
                Keys.push_back("actualConeAreaM2");
            }
        }
        Keys.push_back("unoccludedTarget");
        Keys.push_back("projected");
        EXPECT_EQ(Entries[I].GetKeys(), Keys) << I;
        EXPECT_EQ(Flag(Entries[I], "unoccludedTarget"), bLit) << I;
        EXPECT_EQ(Number(Entries[I], "index"), static_cast<double>(I));
    }
    const auto Towers = static_cast<double>(Environment->RouteLamps.size());
    EXPECT_EQ(Number(Out, "arenaTowerCount"), Towers);
    // The spotlight count follows the length of RouteLights, null slot included, while the target
    // count needs a real light. Three lamps give 3 towers, 2 spotlights and 1 unoccluded target.
    EXPECT_EQ(Number(Out, "sceneSpotlightCount"), Towers - 1.0);
    EXPECT_EQ(Number(Out, "unoccludedSpotTargets"), Towers - 2.0);
    EXPECT_EQ(Number(Out, "perimeterTowerCount") + Number(Out, "interiorTowerCount"), Towers);
}

TEST_F(KorvathSceneLightingDiagnostics, BeamFootprintIsTheConeOnTheAimedGround)
{
    AKorvathEnvironment* Environment = StartOn(KorvathSpeedCircuitMap, 23.0f);
    FKorvathRouteLamp& Lamp = Environment->RouteLamps.front();
    // A level ground plane makes the footprint of a vertical beam a plain circle, which the test
    // can work out by itself.
    Lamp.AimNormal = {0.0, 0.0, 1.0};
    USpotLightComponent* Light = Environment->RouteLights.front();
    // The light's height is converted from centimetres before the aim height, already in metres,
    // is taken off.
    const double Height = Light->GetComponentLocation().Z / 100.0 - Lamp.Aim.Z;
    const double HalfAngle = Light->GetOuterConeAngle() * std::numbers::pi / 180.0;

    Light->SetWorldRotation(FRotator(-90.0, 0.0, 0.0));
    FJsonObject Down = Lamps(Lighting(*Environment)).front();
    EXPECT_NEAR(Number(Down, "downwardPitchDeg"), 90.0, 1e-6);
    EXPECT_FALSE(Flag(Down, "footprintClippedByScene"));
    // The outer cone angle is measured from the beam's axis, so it serves directly as the half
    // angle. At 10 m and 30 degrees the radius is about 5.77 m and the area about 104.7 square
    // metres.
    const double Radius = Height * std::tan(HalfAngle);
    EXPECT_NEAR(Number(Down, "actualConeAreaM2"), std::numbers::pi * Radius * Radius, 1e-6 * Radius * Radius);

    // With a level axis the upper half of the cone never meets the ground, so there is no finite
    // area and the key is left out instead of being set to zero.
    Light->SetWorldRotation(FRotator(0.0, 30.0, 0.0));
    const FJsonObject Level = Lamps(Lighting(*Environment)).front();
    EXPECT_NEAR(Number(Level, "downwardPitchDeg"), 0.0, 1e-6);
    EXPECT_TRUE(Flag(Level, "footprintClippedByScene")) << "a level beam never closes on the ground";
    EXPECT_FALSE(Level.HasField("actualConeAreaM2"));
}

TEST_F(KorvathSceneLightingDiagnostics, TargetIsSeenUnlessSomethingStandsWellBeforeIt)
{
    AKorvathEnvironment* Environment = StartOn(KorvathSpeedCircuitMap, 23.0f);
    const FKorvathRouteLamp& Lamp = Environment->RouteLamps.front();
    const FVector Source = Environment->RouteLights.front()->GetComponentLocation();
    const FVector Target = TargetOf(Lamp);
    const FVector Towards = (Source - Target).GetSafeNormal();
    auto* Blocker = Environment->AddInstancedDressing("ProbeBlocker", UStaticMesh::Find(KorvathCubeMeshPath),
                                                      KorvathSteelMaterial, true);
    // Measured while the blocker has no instances. Every target must be visible at this point, or
    // a later drop of one could not be put down to the block.
    const double Everything = Number(Lighting(*Environment), "unoccludedSpotTargets");
    ASSERT_EQ(Everything, static_cast<double>(Environment->RouteLamps.size()));
    const struct
    {
        const char* Name;
        double Distance; // cm from the target towards the light, where a 10 cm block stands
        bool bSeen;
    } Cases[] = {{"block at the target", 30.0, true}, {"block halfway", 0.5 * FVector::Dist(Source, Target), false}};
    for (const auto& Case : Cases)
    {
        // The component is reused, so the block of the previous case has to go before the next one
        // is placed.
        Blocker->ClearInstances();
        Blocker->AddInstance(FTransform(FQuat::Identity, Target + Towards * Case.Distance, FVector(0.1, 0.1, 0.1)));
        const FJsonObject Out = Lighting(*Environment);
        EXPECT_EQ(Flag(Lamps(Out).front(), "unoccludedTarget"), Case.bSeen) << Case.Name;
        // The halfway block may cost the first lamp alone; if it hid another target as well, the
        // total would fall by more than one.
        EXPECT_EQ(Number(Out, "unoccludedSpotTargets"), Everything - (Case.bSeen ? 0.0 : 1.0)) << Case.Name;
    }
}

TEST_F(KorvathSceneLightingDiagnostics, OnlyShownEnabledLightsWithAComponentLightTheRoad)
{
    AKorvathEnvironment* Environment = StartOn(KorvathSpeedCircuitMap, 23.0f);
    // Hiding all lights but the first makes the maximum over the road depend on that single lamp.
    for (std::size_t I = 1; I < Environment->RouteLights.size(); ++I)
    {
        Environment->RouteLights[I]->SetVisibility(false);
    }
    // Builds the arena report again on each call, so it sees the latest change to the record or
    // the light. It starts at -1 because 0 is a result the test looks for.
    const auto Brightest = [&]()
    {
        double Lux = -1.0;
        EXPECT_TRUE(Environment->BuildArenaLightingDiagnostics(Environment->EnsureTrackModel())
                        .TryGetNumberField("maximumDirectLux", Lux));
        return Lux;
    };
    EXPECT_GT(Brightest(), 10.0) << "the first lamp alone";
    Environment->RouteLamps.front().bEnabled = false;
    EXPECT_EQ(Brightest(), 0.0) << "its record is off";
    // "active" describes the light component, which is still on, and not the lamp record that was
    // just disabled.
    EXPECT_TRUE(Flag(Lamps(Lighting(*Environment)).front(), "active"));
    // The record is switched on again first, so that the next zero can only come from the missing
    // light.
    Environment->RouteLamps.front().bEnabled = true;
    Environment->RouteLights.front() = nullptr;
    EXPECT_EQ(Brightest(), 0.0) << "it has no light";
}

TEST_F(KorvathSceneLightingDiagnostics, SceneLightsOffDarkenEveryValueButKeepTheSamples)
{
    double NightSamples = 0.0;
    // The lit run has to come first, since it supplies the sample count that the dark run is
    // compared with.
    for (const bool bOff : {false, true})
    {
        AKorvathEnvironment* Environment = StartOn(KorvathSpeedCircuitMap, 23.0f, bOff ? "KorvathSceneLightsOff" : "");
        FJsonObject Report;
        Environment->BuildTrackDiagnostics(Report, nullptr);
        EXPECT_EQ(Flag(Report, "sceneSpotsDisabled"), bOff);
        for (const FJsonObject& Lamp : Lamps(Report))
        {
            EXPECT_EQ(Flag(Lamp, "active"), !bOff);
        }
        FJsonObject Arena;
        ASSERT_TRUE(Report.TryGetObjectField("arenaLighting", Arena));
        EXPECT_EQ(Number(Arena, "maximumDirectLux") > 0.0, !bOff);
        EXPECT_EQ(Number(Arena, "coverageAbove10") > 0.0, !bOff);
        if (!bOff)
        {
            NightSamples = Number(Arena, "sampleCount");
            continue;
        }
        for (const char* Key : {"coverageAbove10", "coverageAbove20", "coverageAbove50", "minimumDirectLux",
                                "meanDirectLux", "p10DirectLux", "medianDirectLux", "p95DirectLux", "maximumDirectLux"})
        {
            EXPECT_EQ(Number(Arena, Key), 0.0) << Key;
        }
        // Where the road is sampled does not depend on the lights, so the dark run must report
        // zeros over the same samples, not an empty set.
        EXPECT_EQ(Number(Arena, "sampleCount"), NightSamples);
        EXPECT_GT(Number(Arena, "sampledAreaM2"), 0.0);
    }
}

TEST_F(KorvathSceneLightingDiagnostics, TargetsInTheControllersViewAreProjected)
{
    AKorvathEnvironment* Environment = StartOn(KorvathSpeedCircuitMap, 23.0f);
    const FKorvathCourseVector& Aim = Environment->RouteLamps.front().Aim;
    // One metre above the first target, looking straight down with the default 90 degree view: the first
    // target is at the centre of the 1920 x 1080 viewport, every other one far outside it.
    auto* Eye = World->SpawnActor<AActor>();
    auto* EyeRoot = NewObject<USceneComponent>(Eye, "Eye");
    // The actor gets its position from its root component, so the root is set and registered
    // before the actor is moved.
    Eye->SetRootComponent(EyeRoot);
    EyeRoot->RegisterComponent();
    Eye->SetActorLocationAndRotation(FVector(Aim.X, Aim.Y, Aim.Z) * 100.0 + FVector(0.0, 0.0, 100.0),
                                     FRotator(-90.0, 0.0, 0.0));
    auto* Controller = World->SpawnActor<APlayerController>();
    ASSERT_NE(Controller, nullptr);
    Controller->SetViewTarget(Eye);
    FJsonObject Out;
    Environment->AddSceneLightingDiagnostics(Out, Controller);
    const std::vector<FJsonObject> Entries = Lamps(Out);
    // A second lamp is needed, or the loop over the targets outside the view would check nothing.
    ASSERT_GE(Entries.size(), 2u);
    EXPECT_TRUE(Flag(Entries.front(), "projected"));
    EXPECT_NEAR(Number(Entries.front(), "screenX"), 960.0, 1e-6);
    EXPECT_NEAR(Number(Entries.front(), "screenY"), 540.0, 1e-6);
    for (std::size_t I = 1; I < Entries.size(); ++I)
    {
        EXPECT_FALSE(Flag(Entries[I], "projected")) << I;
        // A target that is not projected has no screen position at all, so readers must test
        // "projected" before they ask for one.
        EXPECT_FALSE(Entries[I].HasField("screenX")) << I;
    }
}
