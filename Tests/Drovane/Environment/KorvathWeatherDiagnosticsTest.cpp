/*
 * Runs the environment actor in a real game world and checks its weather through the diagnostics
 * block, a JSON object built afresh at each call. The fixture gives each test its own saved-data
 * folder, and Start sets the command line before it creates the world, spawns the actor and begins
 * play. The tests then move time on, through TickWeather for the weather alone or World->Tick for
 * the whole world, and compare the block with the actor's volumes and counters. Applying changed
 * settings must take effect without another tick.
 */
#include "Drovane/Environment/KorvathEnvironment.h"

#include "Drovane/Dynamics/Vehicle/KorvathVehicleState.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Core/ConsoleVariables.h"
#include "Engine/Framework/Pawn.h"
#include "Engine/Framework/World.h"
#include "Engine/Object/Object.h"
#include "Engine/Scene/ExponentialHeightFogComponent.h"
#include "Engine/Scene/GeneratedMeshes.h"
#include "Engine/Scene/LocalFogVolumeComponent.h"
#include "Engine/Scene/RenderConsoleVariables.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// The obstacle course in play over a temporary saved-data folder; Switches go on the command line.
class KorvathWeatherDiagnostics : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps parallel runs apart and the test name keeps the tests of one run
        // apart. Process ids get reused, so a folder left by an earlier run is removed first.
        SavedDir =
            (std::filesystem::temp_directory_path() / ("drovane-weather-" + std::to_string(::getpid()) + "-" +
                                                       ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                .string();
        std::filesystem::remove_all(SavedDir);
        std::filesystem::create_directories(SavedDir);
    }
    void TearDown() override
    {
        // World is still null if the test ended before Start created one.
        if (World != nullptr)
        {
            World->DestroyWorld(EEndPlayReason::Quit);
            World = nullptr;
        }
        // Collects after the world is destroyed, when its objects no longer have a live world to
        // belong to. The command line is process-wide and would otherwise carry this test's
        // switches into the next one.
        CollectGarbage();
        FCommandLine::Set("");
        std::error_code Ignored;
        // The overload with an error code does not throw on a file system error, so a failed
        // clean-up cannot fail the test.
        std::filesystem::remove_all(SavedDir, Ignored);
    }

    // Call it once per test, since TearDown destroys just the world last stored in World. The
    // returned reference is good until then. Switches are appended after the folder, separated by
    // spaces.
    AKorvathEnvironment& Start(const std::string& Switches = {})
    {
        FCommandLine::Set("-SavedDir=" + SavedDir + " " + Switches);
        FGeneratedMeshes::RegisterAll();
        World = UWorld::CreateWorld(EWorldType::Game, nullptr, "/Game/Maps/ObstacleCourse");
        // Spawned before BeginPlay so that the actor goes through the world's normal start of
        // play.
        AKorvathEnvironment* Environment = World->SpawnActor<AKorvathEnvironment>(FTransform::Identity);
        World->BeginPlay();
        return *Environment;
    }

    static std::int32_t CountVisible(const std::vector<ULocalFogVolumeComponent*>& Volumes)
    {
        std::int32_t Count = 0;
        for (const ULocalFogVolumeComponent* Volume : Volumes)
        {
            Count += Volume->IsVisible() ? 1 : 0;
        }
        return Count;
    }

    static double ReadNumber(const FJsonObject& Object, const char* Key)
    {
        // Starts far from any number the tests expect. The helpers use EXPECT because ASSERT needs
        // a function that returns void, so the test carries on after a missing key.
        double Value = -1000.0;
        EXPECT_TRUE(Object.TryGetNumberField(Key, Value)) << Key;
        return Value;
    }

    static std::vector<FJsonValue> ReadArray(const FJsonObject& Object, const char* Key)
    {
        std::vector<FJsonValue> Values;
        const std::optional<FJsonValue> Value = Object.GetField(Key);
        // The null check comes first, so a missing key is reported instead of dereferenced. The
        // empty vector returned then would satisfy an emptiness check, which makes this
        // expectation the one that catches the missing key.
        EXPECT_TRUE(Value && Value->TryGetArray(Values)) << Key;
        return Values;
    }

    static FJsonObject ReadObject(const FJsonValue& Value)
    {
        FJsonObject Object;
        EXPECT_TRUE(Value.TryGetObject(Object));
        return Object;
    }

    std::string SavedDir;
    UWorld* World = nullptr;
};
} // namespace

TEST_F(KorvathWeatherDiagnostics, StartUpBlockHasItsKeysInOrderAndNothingShown)
{
    const AKorvathEnvironment& Environment = Start();
    const FJsonObject Block = Environment.BuildWeatherDiagnostics();
    // The settings' own keys come first, taken from a default object so that a renamed setting
    // needs no edit here. The block must list the remaining keys in exactly the order below.
    std::vector<std::string> Expected = FKorvathWeatherSettings().ToJson().GetKeys();
    for (const char* Key : {"settingsPath",
                            "wheelDustBorn",
                            "wheelDustPeakActive",
                            "wheelDustAllocated",
                            "wheelDustReadbacks",
                            "wheelDustCollisionQueries",
                            "wheelDustUpdateHz",
                            "loadStatus",
                            "message",
                            "seconds",
                            "allocatedVolumes",
                            "volumetricEnabled",
                            "globalDensity",
                            "fogGridPixelSize",
                            "fogGridSizeZ",
                            "fogConservativeDepth",
                            "fogTemporalReprojection",
                            "fogJitter",
                            "fogDepthSampleOffset",
                            "localFogIntoVolume",
                            "gustsBorn",
                            "gustsExpired",
                            "maximumTravelM",
                            "maximumRadiusM",
                            "maximumDensity",
                            "sequenceMask",
                            "activeVolumes",
                            "volumes",
                            "timeline"})
    {
        Expected.emplace_back(Key);
    }
    // 29 keys are listed above, so the settings must supply 17. A new setting would extend both
    // lists alike and pass the comparison below; this count makes the change show.
    ASSERT_EQ(Expected.size(), 46u);
    EXPECT_EQ(Block.GetKeys(), Expected);
    EXPECT_EQ(ReadNumber(Block, "allocatedVolumes"), 24.0);
    EXPECT_EQ(ReadNumber(Block, "wheelDustAllocated"), 24.0);
    EXPECT_EQ(ReadNumber(Block, "activeVolumes"), 0.0);
    EXPECT_TRUE(ReadArray(Block, "volumes").empty());
    EXPECT_TRUE(ReadArray(Block, "timeline").empty());
    // Stops the test here if the size is wrong, before the lines below index into the vector.
    ASSERT_EQ(Environment.DustVolumes.size(), 24u);
    EXPECT_EQ(Environment.DustVolumes[7]->GetName(), "WindDust_07");
    EXPECT_EQ(Environment.WheelDustVolumes[23]->GetName(), "WheelDust_23");
    EXPECT_EQ(Environment.DustVolumes[0]->GetHeightFogFalloff(), 80.0f);
    EXPECT_EQ(Environment.WheelDustVolumes[0]->GetFogPhaseG(), 0.35f);
    EXPECT_EQ(CountVisible(Environment.DustVolumes) + CountVisible(Environment.WheelDustVolumes), 0);
}

TEST_F(KorvathWeatherDiagnostics, ConsoleStateIsReadAtTheCall)
{
    // Registered before Start so that the variables exist by the time the environment begins play,
    // and so that Find below can return one.
    RegisterRenderConsoleVariables();
    AKorvathEnvironment& Environment = Start("KorvathWeatherQuality=2");
    FJsonObject Block = Environment.BuildWeatherDiagnostics();
    EXPECT_EQ(ReadNumber(Block, "fogGridPixelSize"), 4.0);
    EXPECT_EQ(ReadNumber(Block, "fogGridSizeZ"), 160.0);

    FConsoleVariable* PixelSize = FConsoleVariables::Get().Find("r.VolumetricFog.GridPixelSize");
    ASSERT_NE(PixelSize, nullptr);
    // Changes the variable behind the environment's back. The next block must show 9, which proves
    // that it reads the live console value and not one remembered from start-up.
    ASSERT_TRUE(PixelSize->Set("9"));
    Block = Environment.BuildWeatherDiagnostics();
    EXPECT_EQ(ReadNumber(Block, "fogGridPixelSize"), 9.0);
    FKorvathWeatherSettings Settings = Environment.Weather;
    // Applying the same settings again must write the quality level's values back, so the hand-set
    // 9 returns to 4 even though no setting differs.
    Environment.ApplyWeatherSettings(Settings);
    EXPECT_EQ(ReadNumber(Environment.BuildWeatherDiagnostics(), "fogGridPixelSize"), 4.0);
}

TEST_F(KorvathWeatherDiagnostics, GustVolumesAndTheTraceReachTheBlock)
{
    AKorvathEnvironment& Environment = Start("KorvathWeatherTrace KorvathWeatherProfile=3");
    // Eight frames of 0.125 s make exactly 1 s, enough for the first gust, due at 0.5 s, but not
    // for a second. The step is a binary fraction, so the summed times below can be compared
    // exactly.
    for (int Frame = 0; Frame < 8; ++Frame)
    {
        Environment.TickWeather(0.125f);
    }
    const FJsonObject Block = Environment.BuildWeatherDiagnostics();
    EXPECT_EQ(ReadNumber(Block, "gustsBorn"), 1.0);
    const std::vector<FJsonValue> Volumes = ReadArray(Block, "volumes");
    // The block lists visible volumes, not allocated ones, so its length must follow the
    // visibility of the components.
    EXPECT_EQ(static_cast<std::int32_t>(Volumes.size()), CountVisible(Environment.DustVolumes));
    EXPECT_EQ(ReadNumber(Block, "activeVolumes"), static_cast<double>(Volumes.size()));
    ASSERT_FALSE(Volumes.empty());
    const FJsonObject First = ReadObject(Volumes[0]);
    EXPECT_EQ(First.GetKeys(), (std::vector<std::string>{"xM", "yM", "zM", "radiusM", "density", "heightDensity"}));
    EXPECT_GT(ReadNumber(First, "density"), 0.001);
    EXPECT_LE(ReadNumber(First, "radiusM"), ReadNumber(Block, "maximumRadiusM") + 1e-9);
    const std::vector<FJsonValue> Timeline = ReadArray(Block, "timeline");
    // Entries come 0.5 s apart starting with the first frame: 0.125 and 0.625, while the next
    // would fall at 1.125, after the run. The gust born at 0.5 s therefore shows up in the second
    // entry.
    ASSERT_EQ(Timeline.size(), 2u);
    EXPECT_EQ(ReadNumber(ReadObject(Timeline[0]), "seconds"), 0.125);
    EXPECT_EQ(ReadNumber(ReadObject(Timeline[1]), "seconds"), 0.625);
    EXPECT_EQ(ReadNumber(ReadObject(Timeline[1]), "born"), 1.0);

    // Switching the dust off ends the gusts at once.
    FKorvathWeatherSettings Settings = Environment.Weather;
    Settings.DustEnabled = false;
    Environment.ApplyWeatherSettings(Settings);
    EXPECT_EQ(CountVisible(Environment.DustVolumes), 0);
    // The countdown is reset to the short delay used after a change, so a gust does not have to
    // wait out a full interval when dust comes back.
    EXPECT_EQ(Environment.WindDust.NextGustSeconds, FKorvathWeatherGusts::ChangedGustSeconds);
}

TEST_F(KorvathWeatherDiagnostics, WheelDustReadsTheVehicleAtThirtyHertzAndKeepsTheFogShown)
{
    AKorvathEnvironment& Environment = Start("KorvathWeatherProfile=0");
    ASSERT_NE(Environment.FogComponent, nullptr);
    // The fog starts hidden with this profile, so its being visible at the end can be put down to
    // the wheel dust.
    EXPECT_FALSE(Environment.FogComponent->IsVisible());
    World->SpawnActor<APawn>(FTransform::Identity);
    FKorvathVehicleState Moving;
    for (FKorvathWheelState& Wheel : Moving.Wheels)
    {
        Wheel.bInContact = true;
        Wheel.Load = 4000.0;
        Wheel.SurfaceKind = 4;
    }
    Moving.Speed = 6.0;
    int Reads = 0;
    // The source captures locals by reference and stays stored in the actor, so the world must not
    // tick once the test body has returned. Reads counts the calls independently of the block's
    // own counter.
    Environment.VehicleStateSource = [&Moving, &Reads]() -> std::optional<FKorvathVehicleState>
    {
        ++Reads;
        return Moving;
    };
    // 120 frames of 1/120 s make one second, so reading at 30 Hz gives about one read in four
    // frames. 1/120 is not exact in binary and the last read may slip past the end, hence 29 or
    // 30.
    for (int Frame = 0; Frame < 120; ++Frame)
    {
        World->Tick(1.0f / 120.0f);
    }
    const FJsonObject Block = Environment.BuildWeatherDiagnostics();
    EXPECT_EQ(ReadNumber(Block, "wheelDustReadbacks"), static_cast<double>(Reads));
    EXPECT_GE(Reads, 29);
    EXPECT_LE(Reads, 30);
    EXPECT_GT(ReadNumber(Block, "wheelDustBorn"), 0.0);
    EXPECT_GT(CountVisible(Environment.WheelDustVolumes), 0);
    EXPECT_TRUE(Environment.FogComponent->IsVisible()) << "the puffs are drawn through the fog's volumetric pass";

    FKorvathWeatherSettings Settings = Environment.Weather;
    Settings.WheelDustEnabled = false;
    Environment.ApplyWeatherSettings(Settings);
    EXPECT_EQ(CountVisible(Environment.WheelDustVolumes), 0);
}

TEST_F(KorvathWeatherDiagnostics, SequenceSwitchesTheWeatherThroughItsSteps)
{
    AKorvathEnvironment& Environment = Start("KorvathWeatherSequence KorvathWeatherProfile=4");
    struct FCheck
    {
        // Counted from the start of the test, not from the previous row: 48 frames is 6 s, 88 is
        // 11 s, 128 is 16 s, 168 is 21 s and 240 is 30 s.
        int Frames; // of 0.125 s
        bool bFog;
        bool bDust;
    };
    const FCheck Checks[] = {{1, true, true},    {48, false, true}, {88, false, false},
                             {128, true, false}, {168, true, true}, {240, true, true}};
    int Frame = 0;
    for (const FCheck& Check : Checks)
    {
        // Frame is declared outside both loops, so each row ticks just the difference, for example
        // 47 frames between the first and the second.
        for (; Frame < Check.Frames; ++Frame)
        {
            Environment.TickWeather(0.125f);
        }
        EXPECT_EQ(Environment.Weather.FogEnabled, Check.bFog) << Check.Frames;
        EXPECT_EQ(Environment.Weather.DustEnabled, Check.bDust) << Check.Frames;
        if (!Check.bDust)
        {
            EXPECT_EQ(CountVisible(Environment.DustVolumes), 0) << Check.Frames;
        }
    }
    // 31 is 1 + 2 + 4 + 8 + 16, the five lowest bits, so a run that leaves one of them unset fails
    // here.
    EXPECT_EQ(ReadNumber(Environment.BuildWeatherDiagnostics(), "sequenceMask"), 31.0);
    EXPECT_GT(Environment.WindDust.GustsBorn, 0);
}
