/*
 * Checks the gas given off by a vehicle's thruster nozzles: jets at the nozzles, clouds in a pool
 * of 48 slots, the hiss level and the report built from them. The fixture starts the engine with
 * the kit installed; most tests then write nozzle forces into the vehicle's published state, call
 * the visual update by hand and read the vehicle's members back. The last two differ: one lets
 * physics steps produce the forces, the other runs the engine until a report file is written.
 * Clouds, counters and lighting timers live on the vehicle, so they carry over between the cases
 * of one test.
 */
#include "KorvathVehicleTestWorld.h"

#include "Drovane/Vehicle/KorvathEngineSound.h"
#include "Drovane/Visual/KorvathRcsGasMeshes.h"
#include "Engine/Core/FileHelper.h"
#include "Engine/Core/Json.h"
#include "Engine/Core/Paths.h"
#include "Engine/Scene/BoxComponent.h"
#include "Engine/Scene/MaterialInstanceDynamic.h"
#include "Engine/Scene/ProceduralMeshComponent.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>

namespace
{
constexpr float Frame = 1.0f / 60.0f;

// A vehicle with the thruster kit installed whose gas the tests drive frame by frame: the world stands still and
// each update is called directly on forces the test publishes.
class KorvathRcsVisuals : public KorvathVehicleTestWorld
{
protected:
    // The kit is installed through a settings file, not a call: the file is written first, its
    // path goes on the command line, and only then does the map start. Extra is appended to the
    // same command line. The 30 frames at the end are run by the engine, before a test takes over
    // the stepping.
    void StartWithKit(const std::string& Extra = {})
    {
        const std::string Folder = TestSavedDir();
        std::filesystem::create_directories(Folder + "/Kit");
        const std::string RcsPath = FPaths::Combine(Folder, "Kit/Rcs.json");
        ASSERT_TRUE(FFileHelper::SaveStringToFile(R"({"Installed": true})", RcsPath, EFileEncoding::Utf8));
        StartOn(KorvathMaps::Exhibition, "KorvathRcsConfigurationPath=" + RcsPath + " " + Extra);
        Car = Vehicle();
        ASSERT_NE(Car, nullptr);
        ASSERT_TRUE(Car->GetRcsSettings().Installed);
        RunFrames(30);
    }

    // Replaces all eight forces at once under VehicleLock, the lock the flight command is also
    // written under in the ground firing test. They stay until the next call, as Update calls only
    // the visual tick and no physics step.
    void PublishForces(const std::array<double, 8>& Forces)
    {
        FScopeLock Lock(Car->VehicleLock);
        Car->PublishedRcsState.NozzleForcesN = Forces;
    }

    void PublishForce(int Nozzle, double Force)
    {
        std::array<double, 8> Forces = {};
        Forces[Nozzle] = Force;
        PublishForces(Forces);
    }

    // Time passes only for the gas: 30 frames stand for half a second of visuals while the
    // engine's own frame loop is not run.
    void Update(int Frames, float Delta = Frame)
    {
        for (int Index = 0; Index < Frames; ++Index)
        {
            Car->TickRcsVisuals(Delta);
        }
    }

    // A fixed blocking box of half extent Extent (cm) whose local Z is Axis, centred at Centre.
    UBoxComponent* SpawnBlock(const FVector& Centre, const FVector& Extent, const FVector& Axis = {0.0, 0.0, 1.0})
    {
        AActor* Actor = World()->SpawnActor<AActor>();
        UBoxComponent* Box = NewObject<UBoxComponent>(Actor, "GasTestBlock");
        Actor->SetRootComponent(Box);
        Box->SetCollisionProfileName("BlockAll");
        Box->SetBoxExtent(Extent);
        // With local Z turned onto a unit Axis, Extent.Z is the half thickness along it and the
        // near face lies at Centre - Axis * Extent.Z.
        Box->SetWorldLocationAndRotation(Centre, MakeRcsVolumeRotation(Axis));
        Box->RegisterComponent();
        return Box;
    }

    int ActiveClouds() const
    {
        return static_cast<int>(std::count_if(Car->RcsClouds.begin(), Car->RcsClouds.end(),
                                              [](const FKorvathRcsCloud& Cloud) { return Cloud.Active; }));
    }

    // Value starts at -1, which no test here expects, so a missing material or parameter can't
    // pass for a real reading of 0 or 1.
    float Scalar(UMaterialInstanceDynamic* Material, const char* Name) const
    {
        float Value = -1.0f;
        EXPECT_TRUE(Material != nullptr && Material->GetScalarParameterValue(Name, Value)) << Name;
        return Value;
    }

    AKorvathVehicle* Car = nullptr;
};

// A place far above the track where the clouds of a test meet only the blocks it spawns.
const FVector HighUp(0.0, 0.0, 50000.0);
} // namespace

// The parts exist once the kit is installed, before any force is published. The kit is then taken
// out and the visual report built again, to show what goes and what stays.
TEST_F(KorvathRcsVisuals, CreationMakesEightNozzlesAndJetsAndFortyEightWorldSpaceClouds)
{
    StartWithKit();
    ASSERT_EQ(Car->RcsNozzleMeshes.size(), 8u);
    ASSERT_EQ(Car->RcsPlumes.size(), 8u);
    ASSERT_EQ(Car->RcsCloudMeshes.size(), 48u);
    EXPECT_EQ(Car->RcsNozzleMeshes[3]->GetName(), "RcsNozzle3");
    EXPECT_EQ(Car->RcsPlumes[7]->GetName(), "RcsVapor7");
    EXPECT_EQ(Car->RcsCloudMeshes[5]->GetName(), "RcsCloud05");
    float Shape = -1.0f;
    ASSERT_NE(Car->RcsCloudMaterials[0], nullptr);
    // CloudShape tells the two uses of the volume material apart: 1 on a cloud, 0 on a jet.
    EXPECT_TRUE(Car->RcsCloudMaterials[0]->GetScalarParameterValue("CloudShape", Shape));
    EXPECT_EQ(Shape, 1.0f);
    EXPECT_TRUE(Car->RcsVaporMaterials[0]->GetScalarParameterValue("CloudShape", Shape));
    EXPECT_EQ(Shape, 0.0f);

    const FJsonObject Rcs = Car->BuildRcsReport();
    double Number = 0.0;
    bool bFlag = false;
    // The found flag and the value are tested together: Number and bFlag are reused from field to
    // field, so a missing field could otherwise pass on the value left by an earlier one.
    EXPECT_TRUE(Rcs.TryGetNumberField("nozzleCount", Number) && Number == 8.0);
    EXPECT_TRUE(Rcs.TryGetNumberField("plumeCount", Number) && Number == 8.0);
    EXPECT_TRUE(Rcs.TryGetBoolField("mountsValid", bFlag) && bFlag);
    EXPECT_TRUE(Rcs.TryGetBoolField("integratedNozzles", bFlag) && bFlag) << "eight apertures cut";
    EXPECT_TRUE(Rcs.TryGetBoolField("volumeShaderReady", bFlag) && bFlag);
    FJsonObject Visuals;
    ASSERT_TRUE(Rcs.TryGetObjectField("visuals", Visuals));
    EXPECT_TRUE(Visuals.TryGetBoolField("worldSpaceClouds", bFlag) && bFlag);
    EXPECT_TRUE(Visuals.TryGetNumberField("poolCapacity", Number) && Number == 48.0);
    // StartWithKit got no KorvathRcsVaporPrecache argument here, so nothing is precached; the
    // static run at the end passes it and expects 56 components.
    EXPECT_TRUE(Visuals.TryGetBoolField("vaporPrecacheRequested", bFlag) && !bFlag);
    EXPECT_TRUE(Visuals.TryGetNumberField("vaporPrecacheComponents", Number) && Number == 0.0);
    std::vector<FJsonValue> Contacts;
    ASSERT_TRUE(Visuals.TryGetArrayField("contacts", Contacts));
    EXPECT_EQ(Contacts.size(), 8u);

    // Removing the kit hides the nozzles and empties the pool but keeps the eight contacts in the report.
    Car->SpawnRcsCloud(0, false, 1.0, HighUp, {0.0, 0.0, 1.0});
    FKorvathRcsSettings Settings = Car->GetRcsSettings();
    Settings.Installed = false;
    ASSERT_TRUE(Car->ApplyRcsSettings(Settings));
    EXPECT_FALSE(Car->RcsNozzleMeshes[0]->IsVisible());
    EXPECT_EQ(ActiveClouds(), 0);
    Visuals = Car->BuildRcsVisualReport();
    std::vector<FJsonValue> Clouds;
    ASSERT_TRUE(Visuals.TryGetArrayField("clouds", Clouds));
    EXPECT_TRUE(Clouds.empty());
    ASSERT_TRUE(Visuals.TryGetArrayField("contacts", Contacts));
    EXPECT_EQ(Contacts.size(), 8u);
}

// Adding a body part under a taken name returns null and leaves the list and the first part as
// they were, so a caller has to check the result.
TEST_F(KorvathRcsVisuals, ASecondPartOfANozzlesNameIsRefusedRatherThanCrashing)
{
    StartWithKit();
    const std::size_t Parts = Car->BodyParts.size();
    EXPECT_EQ(Car->AddProceduralBodyPart("RcsNozzle0", BuildKorvathRcsNozzleMesh(), "/Game/Materials/M_VSteel.M_VSteel",
                                         nullptr),
              nullptr);
    EXPECT_EQ(Car->BodyParts.size(), Parts);
    EXPECT_EQ(Car->RcsNozzleMeshes[0]->GetName(), "RcsNozzle0");
}

// The force is divided by the full force of its group, 10000 N for nozzles 0 to 3 and 2000 N for 4
// to 7, and the root of that fraction sets the size: length (35 + 65 * root) * 4 cm, half width 25
// + 23 * root cm. At 2500 N on nozzle 2 the fraction is 0.25 and the root 0.5, giving 270 cm and
// 36.5 cm.
TEST_F(KorvathRcsVisuals, JetSizeFollowsTheForceFractionOfItsGroup)
{
    StartWithKit();
    Car->RcsAppearance.GroundInteraction = false; // nothing in the way: every jet at its own length
    struct FCase
    {
        const char* Name;
        int Nozzle;
        double ForceN;
        bool bDrawn;
        double LengthCm;
        double HalfWidthCm;
    };
    // On a lateral nozzle this is 4.2 N, which draws a jet, while the first case's 4 N, exactly
    // 0.002 of full force, does not.
    const double JustAbove = 0.0021;
    const FCase Cases[] = {
        {"lateral at 0.2 per cent", 4, 0.002 * 2000.0, false, 0.0, 0.0},
        {"lateral just above", 5, JustAbove * 2000.0, true, (35.0 + 65.0 * std::sqrt(JustAbove)) * 4.0,
         (25.0 + 23.0 * std::sqrt(JustAbove))},
        {"lateral full", 6, 2000.0, true, 400.0, 48.0},
        {"vertical full", 1, 10000.0, true, 400.0, 48.0},
        {"vertical a quarter", 2, 2500.0, true, (35.0 + 65.0 * 0.5) * 4.0, 25.0 + 23.0 * 0.5},
        {"vertical pulling back", 3, -500.0, false, 0.0, 0.0},
    };
    for (const FCase& Case : Cases)
    {
        // Clouds and counters from the previous case would otherwise leak into the Born and
        // GroundBorn checks.
        Car->ClearRcsClouds();
        Car->RcsGasStatistics = FKorvathRcsGasStatistics();
        PublishForce(Case.Nozzle, Case.ForceN);
        Update(20);
        UProceduralMeshComponent* Jet = Car->RcsPlumes[Case.Nozzle];
        EXPECT_EQ(Jet->IsVisible(), Case.bDrawn) << Case.Name;
        // The mask holds one bit per nozzle, so nozzle 6 alone gives 1 << 6 = 64.
        EXPECT_EQ(Car->RcsGasStatistics.EmittingMask, Case.bDrawn ? 1 << Case.Nozzle : 0) << Case.Name;
        EXPECT_EQ(Car->RcsGasStatistics.Born > 0, Case.bDrawn) << Case.Name;
        EXPECT_EQ(Car->RcsGasStatistics.GroundBorn, 0) << Case.Name;
        if (Case.bDrawn)
        {
            // A scale of 1 stands for 100 cm, so a full jet has 4 along Z and 0.48 across.
            EXPECT_NEAR(Jet->GetComponentScale().Z * 100.0, Case.LengthCm, 1e-6) << Case.Name;
            EXPECT_NEAR(Jet->GetComponentScale().X * 100.0, Case.HalfWidthCm, 1e-6) << Case.Name;
            EXPECT_EQ(Scalar(Car->RcsVaporMaterials[Case.Nozzle], "ImpactEnd"), 0.0f) << Case.Name;
        }
    }
}

// A full lateral jet is 400 cm long, so a face 100 cm away cuts it to a quarter. The same jet then
// runs again with ground interaction off and gets its full length back with the block still there.
TEST_F(KorvathRcsVisuals, JetStopsAtASurfaceAMetreAwayAndSpreadsGroundCloudsThere)
{
    StartWithKit();
    constexpr int Nozzle = 4;
    UProceduralMeshComponent* Jet = Car->RcsPlumes[Nozzle];
    const FVector Origin = Jet->GetComponentLocation();
    const FVector Direction = Jet->GetComponentQuat().GetAxisZ();
    // The block reaches 10 cm to each side of its centre along the jet, so a centre at 110 cm puts
    // the near face at 100 cm.
    SpawnBlock(Origin + Direction * 110.0, FVector(200.0, 200.0, 10.0), Direction);

    PublishForce(Nozzle, 2000.0);
    Update(30);
    const FKorvathRcsNozzleContact& Contact = Car->RcsNozzleContacts[Nozzle];
    EXPECT_TRUE(Contact.Hit);
    EXPECT_NEAR(Contact.DistanceCm, 100.0, 0.05);
    EXPECT_EQ(Contact.Component, "GasTestBlock");
    EXPECT_NEAR(Jet->GetComponentScale().Z * 100.0, 100.0, 0.05) << "drawn up to the surface";
    EXPECT_EQ(Scalar(Car->RcsVaporMaterials[Nozzle], "ImpactEnd"), 1.0f);
    EXPECT_EQ(Scalar(Car->RcsVaporMaterials[Nozzle], "ClipEnabled"), 1.0f);
    EXPECT_GT(Car->RcsGasStatistics.GroundBorn, 0);
    EXPECT_GT(Car->RcsGasStatistics.Hits, 0);
    const auto Ground = std::find_if(Car->RcsClouds.begin(), Car->RcsClouds.end(),
                                     [](const FKorvathRcsCloud& Cloud) { return Cloud.Active && Cloud.Ground; });
    ASSERT_NE(Ground, Car->RcsClouds.end());
    // The | operator on vectors is the dot product, so this measures how far the cloud's surface
    // point lies off the face along the jet; sideways spread does not count.
    EXPECT_LT(std::abs((Ground->SurfacePoint - (Origin + Direction * 100.0)) | Direction), 1.0)
        << "on the surface's plane";

    // Without ground interaction the same jet runs its full length through the surface and only air clouds appear.
    FKorvathRcsAppearance Look = Car->RcsAppearance;
    Look.GroundInteraction = false;
    Car->RcsAppearance = Look;
    // The 2000 N are still published, so the jet keeps firing; only the old clouds and counters
    // have to go, or GroundBorn and Queries could not be expected to be 0.
    Car->ClearRcsClouds();
    Car->RcsGasStatistics = FKorvathRcsGasStatistics();
    Update(30);
    EXPECT_FALSE(Car->RcsNozzleContacts[Nozzle].Hit);
    EXPECT_NEAR(Jet->GetComponentScale().Z * 100.0, 400.0, 1e-6);
    EXPECT_EQ(Scalar(Car->RcsVaporMaterials[Nozzle], "ImpactEnd"), 0.0f);
    EXPECT_EQ(Car->RcsGasStatistics.GroundBorn, 0);
    EXPECT_GT(Car->RcsGasStatistics.Born, 0);
    EXPECT_EQ(Car->RcsGasStatistics.Queries, 0) << "no rays without ground interaction";
}

// The hiss target is the sum of the eight forces over 40000 N, so 10000 N gives 0.25, reached
// within a single update. In a pause it drops to 0 although the forces stay published, while
// clouds, counters and visual time stand still.
TEST_F(KorvathRcsVisuals, HissFollowsTheTotalThrustAndAPauseFreezesTheGas)
{
    StartWithKit();
    PublishForces({10000.0, 10000.0, 10000.0, 10000.0, 0.0, 0.0, 0.0, 0.0});
    Update(10);
    EXPECT_FLOAT_EQ(Car->EngineSound->GetTargetHiss(), 1.0f) << "40000 N";
    PublishForces({5000.0, 5000.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0});
    Update(1);
    EXPECT_FLOAT_EQ(Car->EngineSound->GetTargetHiss(), 0.25f);
    ASSERT_GT(ActiveClouds(), 0);

    Car->SetSimulationPaused(true);
    const float Seconds = Car->RcsVisualSeconds;
    const auto Clouds = Car->RcsClouds;
    const FKorvathRcsGasStatistics Before = Car->RcsGasStatistics;
    Update(20);
    EXPECT_EQ(Car->EngineSound->GetTargetHiss(), 0.0f);
    EXPECT_EQ(Car->RcsVisualSeconds, Seconds);
    EXPECT_EQ(Car->RcsGasStatistics.Born, Before.Born) << "nothing spawns";
    EXPECT_EQ(Car->RcsGasStatistics.Queries, Before.Queries) << "no rays";
    EXPECT_EQ(Car->RcsGasStatistics.ActiveFrames, Before.ActiveFrames);
    for (std::size_t Slot = 0; Slot < Clouds.size(); ++Slot)
    {
        EXPECT_EQ(Car->RcsClouds[Slot].Active, Clouds[Slot].Active) << Slot;
        EXPECT_EQ(Car->RcsClouds[Slot].PositionCm, Clouds[Slot].PositionCm) << Slot;
        EXPECT_EQ(Car->RcsClouds[Slot].Age, Clouds[Slot].Age) << Slot;
    }
    EXPECT_TRUE(Car->RcsPlumes[0]->IsVisible()) << "jets stay shown in a pause";
    bool bPaused = false;
    EXPECT_TRUE(Car->BuildRcsVisualReport().TryGetBoolField("paused", bPaused) && bPaused);
}

// The limit is 48 clouds at quality 2 and 16 at quality 0. Lowering it takes effect on the next
// update, which retires the slots from 16 up and counts them as expired, not as reused.
TEST_F(KorvathRcsVisuals, PoolLimitFollowsTheQualityAndAFullPoolReusesItsRelativelyOldestCloud)
{
    StartWithKit();
    // Empty braces give eight zero forces, so no jet adds clouds to the ones spawned by hand.
    PublishForces({});
    Car->RcsAppearance.Quality = 2.0f;
    for (int Spawn = 0; Spawn < 48; ++Spawn)
    {
        Car->SpawnRcsCloud(Spawn % 8, false, 0.5, HighUp + FVector(Spawn * 300.0, 0.0, 0.0), {0.0, 0.0, 1.0});
    }
    EXPECT_EQ(ActiveClouds(), 48);
    EXPECT_EQ(Car->RcsGasStatistics.Reused, 0);

    Car->RcsAppearance.Quality = 0.0f;
    Update(1);
    EXPECT_EQ(ActiveClouds(), 16);
    EXPECT_EQ(Car->RcsGasStatistics.Expired, 32);
    for (int Slot = 0; Slot < 48; ++Slot)
    {
        EXPECT_EQ(Car->RcsClouds[Slot].Active, Slot < 16) << Slot;
        EXPECT_EQ(Car->RcsCloudMeshes[Slot]->IsVisible(), Slot < 16) << Slot;
    }

    // Slot 9 is the oldest by age, slot 5 by the share of its lifetime it has lived.
    for (int Slot = 0; Slot < 16; ++Slot)
    {
        Car->RcsClouds[Slot].Age = 0.01f * Slot;
        Car->RcsClouds[Slot].Lifetime = 0.8f;
    }
    Car->RcsClouds[9].Age = 0.4f;
    Car->RcsClouds[5].Age = 0.3f;
    Car->RcsClouds[5].Lifetime = 0.33f;
    // Slot 5 has lived 0.3 / 0.33, about 0.91 of its life, against 0.4 / 0.8 = 0.5 for slot 9 and
    // at most 0.15 / 0.8 for the others, so it is the one to give way.
    Car->SpawnRcsCloud(2, false, 1.0, HighUp, {1.0, 0.0, 0.0});
    EXPECT_EQ(Car->RcsGasStatistics.Reused, 1);
    EXPECT_EQ(Car->RcsClouds[5].Age, 0.0f);
    EXPECT_EQ(Car->RcsClouds[5].Nozzle, 2);
    EXPECT_EQ(Car->RcsClouds[9].Age, 0.4f);
    EXPECT_EQ(ActiveClouds(), 16);
}

// A slot's earlier cloud was lit a frame ago: a new cloud born there takes its own light at once, while a cloud that
// takes over a live slot of a full pool waits out that slot's timer.
TEST_F(KorvathRcsVisuals, ACloudBornInAFreeSlotIsLitOnItsFirstFrameAndAReusedSlotKeepsItsTimer)
{
    StartWithKit();
    PublishForces({});
    Car->RcsAppearance.Quality = 0.0f;
    // Timers 0 to 7 belong to the jets and those from 8 on to the cloud slots, so index 8 is cloud
    // slot 0, the first free one. Zero means just lit: a cloud that merely inherited it would wait
    // about three frames.
    Car->RcsLightingTimers[8] = 0.0f;
    Car->SpawnRcsCloud(0, false, 0.5, HighUp, {0.0, 0.0, 1.0});
    std::int64_t Refreshes = Car->RcsLightingRefreshes;
    Update(1);
    EXPECT_EQ(Car->RcsLightingRefreshes, Refreshes + 1) << "the new cloud's first frame";
    Refreshes = Car->RcsLightingRefreshes;
    Update(1);
    EXPECT_EQ(Car->RcsLightingRefreshes, Refreshes) << "then once per twentieth of a second";

    for (int Spawn = 1; Spawn < 16; ++Spawn)
    {
        Car->SpawnRcsCloud(Spawn % 8, false, 0.5, HighUp + FVector(Spawn * 300.0, 0.0, 0.0), {0.0, 0.0, 1.0});
    }
    // Gives the fifteen new clouds their first light now, so they cannot raise the count checked
    // below.
    Update(1);
    ASSERT_EQ(ActiveClouds(), 16);
    // With all cloud timers at zero, none reaches 0.05 s in the next frame, so a refresh there
    // could only come from the cloud that took over a slot.
    std::fill(Car->RcsLightingTimers.begin() + 8, Car->RcsLightingTimers.end(), 0.0f);
    const std::int64_t ReusedBefore = Car->RcsGasStatistics.Reused;
    Car->SpawnRcsCloud(3, false, 0.5, HighUp, {0.0, 0.0, 1.0});
    ASSERT_EQ(Car->RcsGasStatistics.Reused, ReusedBefore + 1);
    Refreshes = Car->RcsLightingRefreshes;
    Update(1);
    EXPECT_EQ(Car->RcsLightingRefreshes, Refreshes) << "a reused slot keeps its timer";
}

// A cloud whose step would carry it through a surface is stopped 5 cm in front of it and becomes a
// ground cloud. The speed into the wall is lost; the speed along it is cut to 0.6 and slowed by
// drag, 0.6 * exp(-4 / 60) or about 0.561 in all.
TEST_F(KorvathRcsVisuals, CloudHittingAWallLiesOnItFiveCentimetresOff)
{
    StartWithKit();
    PublishForces({});
    const FVector Direction(1.0, 0.0, 0.0);
    Car->SpawnRcsCloud(4, false, 1.0, HighUp, Direction);
    const auto Cloud =
        std::find_if(Car->RcsClouds.begin(), Car->RcsClouds.end(), [](const FKorvathRcsCloud& C) { return C.Active; });
    ASSERT_NE(Cloud, Car->RcsClouds.end());
    // The wall's face lies 8 cm ahead of the new cloud, which moves about 17 cm in a frame.
    const double Face = Cloud->PositionCm.X + 8.0;
    SpawnBlock(FVector(Face + 20.0, HighUp.Y, HighUp.Z), FVector(300.0, 300.0, 20.0), {1.0, 0.0, 0.0});
    // Has to be taken before the update, which changes the velocity: this is the part across the
    // flight direction, the only part that survives the hit.
    const FVector Sideways = Cloud->VelocityCmS - Direction * (Cloud->VelocityCmS | Direction);
    Update(1);
    EXPECT_EQ(Car->RcsGasStatistics.WallDeflections, 1);
    EXPECT_TRUE(Cloud->Ground);
    EXPECT_TRUE(Cloud->Clipped);
    EXPECT_NEAR(Cloud->Normal.X, -1.0, 1e-9);
    EXPECT_NEAR(Face - Cloud->PositionCm.X, 5.0, 1e-6);
    EXPECT_NEAR(Cloud->VelocityCmS.X, 0.0, 1e-6);
    EXPECT_NEAR(FVector::Dist(Cloud->VelocityCmS, Sideways * (0.6 * std::exp(-4.0 * Frame))), 0.0, 1e-6)
        << "60 per cent of what ran along the wall";
}

// A ground cloud is driven over an edge where the floor drops. At 40 cm it steps down and keeps to
// the lower floor; at 65 cm it lets go, loses its clipping and moves downwards as an air cloud.
TEST_F(KorvathRcsVisuals, GroundCloudLeavesTheGroundOnlyOverALedgeOfSixtyFiveCentimetres)
{
    struct FCase
    {
        const char* Name;
        double DropCm;
        bool bDetaches;
    };
    const FCase Cases[] = {{"65 cm ledge", 65.0, true}, {"40 cm step", 40.0, false}};
    StartWithKit();
    PublishForces({});
    for (int Index = 0; Index < 2; ++Index)
    {
        const FCase& Case = Cases[Index];
        // The second pair of blocks stands 20 m along Y from the first, and each block reaches
        // only 2 m to either side, so the cases do not meet.
        const FVector Top = HighUp + FVector(0.0, Index * 2000.0, 0.0);
        // The upper floor ends at the X of Top with its surface at Top's height; the lower floor
        // starts there, DropCm deeper.
        SpawnBlock(Top + FVector(-200.0, 0.0, -50.0), FVector(200.0, 200.0, 50.0));
        SpawnBlock(Top + FVector(200.0, 0.0, -50.0 - Case.DropCm), FVector(200.0, 200.0, 50.0));
        Car->ClearRcsClouds();
        Car->RcsGasStatistics = FKorvathRcsGasStatistics();
        Car->SpawnRcsCloud(0, true, 1.0, Top, {0.0, 0.0, -1.0});
        FKorvathRcsCloud& Cloud = Car->RcsClouds[0];
        ASSERT_TRUE(Cloud.Active) << Case.Name;
        // What the spawn chose is overwritten so that the run starts from known values: 30 cm
        // before the edge, 16 cm above the floor, moving towards the edge, with a lifetime far
        // beyond the 0.2 s of the run.
        Cloud.Normal = FVector(0.0, 0.0, 1.0);
        Cloud.SurfacePoint = Top + FVector(-30.0, 0.0, 0.0);
        Cloud.PositionCm = Top + FVector(-30.0, 0.0, 16.0);
        Cloud.VelocityCmS = FVector(900.0, 0.0, 0.0);
        Cloud.Lifetime = 5.0f;
        // Twelve frames at an undiminished 900 cm/s would cover 180 cm; the cloud needs more than
        // 60 of them to pass the check below.
        Update(12);
        EXPECT_GT(Cloud.PositionCm.X, Top.X + 30.0) << Case.Name << ": past the edge";
        EXPECT_EQ(Cloud.Ground, !Case.bDetaches) << Case.Name;
        EXPECT_EQ(Car->RcsGasStatistics.GroundDetachments, Case.bDetaches ? 1 : 0) << Case.Name;
        if (Case.bDetaches)
        {
            EXPECT_FALSE(Cloud.Clipped) << Case.Name;
            EXPECT_LT(Cloud.VelocityCmS.Z, -10.0) << Case.Name << ": pushed down";
        }
        else
        {
            EXPECT_NEAR(Cloud.SurfacePoint.Z, Top.Z - Case.DropCm, 1e-6) << Case.Name;
        }
    }
}

// What counts is how far the vehicle moves between two updates, not the clouds, which were spawned
// far away at HighUp. A move of 6 m empties the pool, one of 4 m does not.
TEST_F(KorvathRcsVisuals, AJumpOfSixMetresClearsTheCloudsAndOneOfFourDoesNot)
{
    struct FCase
    {
        double JumpCm;
        bool bCleared;
    };
    const FCase Cases[] = {{600.0, true}, {400.0, false}};
    StartWithKit();
    PublishForces({});
    for (const FCase& Case : Cases)
    {
        Car->SpawnRcsCloud(1, false, 1.0, HighUp, {0.0, 0.0, 1.0});
        Update(1);
        ASSERT_GT(ActiveClouds(), 0);
        USceneComponent* Root = Car->GetRootComponent();
        Root->SetWorldLocation(Root->GetComponentLocation() + FVector(Case.JumpCm, 0.0, 0.0), false,
                               ETeleportType::TeleportPhysics);
        Update(1);
        EXPECT_EQ(ActiveClouds() == 0, Case.bCleared) << Case.JumpCm;
    }
}

// Here the forces come from the flight command through the physics step instead of PublishForces.
// Mask 15 is the four low bits, nozzles 0 to 3, and a hiss near 1 means a total close to 40000 N.
TEST_F(KorvathRcsVisuals, FiringOnTheGroundDrawsTheFourVerticalJetsIntoTheGround)
{
    StartWithKit();
    World()->SetPaused(true); // only the steps below run
    {
        // The braces release the lock before the physics steps begin, which would otherwise run
        // with it held.
        FScopeLock Lock(Car->VehicleLock);
        Car->RcsFlightCommand.Flying = true;
        Car->RcsFlightCommand.Collective = 1.0;
    }
    World()->SetPaused(false);
    for (int Step = 0; Step < 60; ++Step)
    {
        // Three physics steps of 5 ms go with each visual frame, so 60 rounds are 0.9 s of physics
        // and 1 s of gas. Physics comes first so that the visual tick finds forces already
        // published.
        Car->AsyncPhysicsTickActor(0.005f, 0.0f);
        Car->AsyncPhysicsTickActor(0.005f, 0.0f);
        Car->AsyncPhysicsTickActor(0.005f, 0.0f);
        Car->TickRcsVisuals(Frame);
    }
    const FJsonObject Visuals = Car->BuildRcsVisualReport();
    double Mask = 0.0;
    double GroundBorn = 0.0;
    double Hits = 0.0;
    ASSERT_TRUE(Visuals.TryGetNumberField("emittingMask", Mask));
    ASSERT_TRUE(Visuals.TryGetNumberField("groundBorn", GroundBorn));
    ASSERT_TRUE(Visuals.TryGetNumberField("hits", Hits));
    const float Hiss = Car->EngineSound->GetTargetHiss();
    RecordProperty("emittingMask", static_cast<int>(Mask));
    RecordProperty("groundBorn", static_cast<int>(GroundBorn));
    RecordProperty("hits", static_cast<int>(Hits));
    RecordProperty("hissLevel", std::to_string(Hiss));
    EXPECT_EQ(Mask, 15.0) << "the vertical bank";
    EXPECT_GT(GroundBorn, 0.0);
    EXPECT_GT(Hits, 0.0);
    EXPECT_NEAR(Hiss, 1.0f, 0.1f);
}

// Covers the way from command line to report file: the appearance file and the precache flag go in
// as arguments, and the results are read back from the JSON on disk.
TEST_F(KorvathRcsVisuals, StaticRunReportsTheVisualsOfItsAppearanceFileWithPrecachedVolumes)
{
    const std::string Folder = TestSavedDir();
    std::filesystem::create_directories(Folder + "/Look");
    const std::string LookPath = Folder + "/Look/Gas.json";
    ASSERT_TRUE(FFileHelper::SaveStringToFile(R"({"schemaVersion": 1, "Density": 3, "Width": 1.5, "Quality": 2})",
                                              LookPath, EFileEncoding::Utf8));
    StartWithKit("KorvathTest=Static KorvathReport=" + Folder +
                 "/r.json KorvathRcsVisualConfigurationPath=" + LookPath + " KorvathRcsVaporPrecache");
    // Gives up after 7200 frames, two minutes at 60 per second. The counter hides the constant
    // Frame inside this loop.
    for (int Frame = 0; Frame < 120 * 60 && !Car->bValidationReportWritten; ++Frame)
    {
        RunFrames(1);
    }
    ASSERT_TRUE(Car->bValidationReportWritten);
    StopEngine();

    std::string Text;
    ASSERT_EQ(FFileHelper::LoadFileToString(Text, Folder + "/r.json"), EFileReadStatus::Ok);
    const std::optional<FJsonObject> Report = FJson::ParseObject(Text);
    ASSERT_TRUE(Report.has_value());
    FJsonObject Rcs;
    ASSERT_TRUE(Report->TryGetObjectField("rcs", Rcs));
    double Number = 0.0;
    bool bFlag = false;
    EXPECT_TRUE(Rcs.TryGetNumberField("nozzleCount", Number) && Number == 8.0);
    EXPECT_TRUE(Rcs.TryGetNumberField("plumeCount", Number) && Number == 8.0);
    EXPECT_TRUE(Rcs.TryGetBoolField("mountsValid", bFlag) && bFlag);
    std::vector<FJsonValue> Mounts;
    EXPECT_TRUE(Rcs.TryGetArrayField("mounts", Mounts) && Mounts.size() == 8u);

    FJsonObject Visuals;
    ASSERT_TRUE(Rcs.TryGetObjectField("visuals", Visuals));
    // The comparison below covers the order as well as the names, so a key added to, dropped from
    // or moved within the visual report needs the same change at the same place here.
    const std::vector<std::string> Keys = {
        "settings",
        "vaporPrecacheRequested",
        "vaporPrecacheComponents",
        "vaporPrecacheCollectorCalls",
        "vaporPrecachePendingComponents",
        "configurationPath",
        "loadStatus",
        "lighting",
        "selfEmission",
        "lightSources",
        "lightingQueries",
        "lightingRefreshes",
        "sources",
        "worldSpaceClouds",
        "paused",
        "poolCapacity",
        "born",
        "groundBorn",
        "expired",
        "reused",
        "peakClouds",
        "emittingMask",
        "queries",
        "hits",
        "groundDetachments",
        "wallDeflections",
        "visualSeconds",
        "lastEmissionSeconds",
        "lastCloudSeconds",
        "averageCpuMs",
        "maximumCpuMs",
        "maximumCloudFrameTravelCm",
        "activeFrames",
        "activeAverageCpuMs",
        "activeAverageFrameMs",
        "activeAverageGpuMs",
        "saved",
        "savePreservedState",
        "activeClouds",
        "activeGroundClouds",
        "clouds",
        "contacts",
        "captures",
    };
    EXPECT_EQ(Visuals.GetKeys(), Keys);
    std::string Status;
    EXPECT_TRUE(Visuals.TryGetStringField("loadStatus", Status));
    EXPECT_EQ(Status, "loaded-v1");
    std::string Path;
    EXPECT_TRUE(Visuals.TryGetStringField("configurationPath", Path));
    EXPECT_EQ(Path, LookPath);
    FJsonObject Settings;
    ASSERT_TRUE(Visuals.TryGetObjectField("settings", Settings));
    EXPECT_TRUE(Settings.TryGetNumberField("Density", Number) && Number == 3.0);
    EXPECT_TRUE(Settings.TryGetNumberField("Width", Number) && Number == 1.5);
    EXPECT_TRUE(Settings.TryGetNumberField("Quality", Number) && Number == 2.0);
    EXPECT_TRUE(Visuals.TryGetBoolField("vaporPrecacheRequested", bFlag) && bFlag);
    // 56 is the 8 jets plus the 48 clouds, with one collector call apiece.
    EXPECT_TRUE(Visuals.TryGetNumberField("vaporPrecacheComponents", Number) && Number == 56.0);
    EXPECT_TRUE(Visuals.TryGetNumberField("vaporPrecacheCollectorCalls", Number) && Number == 56.0);
    EXPECT_TRUE(Visuals.TryGetNumberField("poolCapacity", Number) && Number == 48.0);
    EXPECT_TRUE(Visuals.TryGetBoolField("worldSpaceClouds", bFlag) && bFlag);
    std::vector<FJsonValue> Contacts;
    EXPECT_TRUE(Visuals.TryGetArrayField("contacts", Contacts) && Contacts.size() == 8u);
    EXPECT_TRUE(Visuals.TryGetNumberField("lastEmissionSeconds", Number) && Number == -1.0) << "no jet fired";
}
