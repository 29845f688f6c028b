/*
 * Runs the application inside the test process with made-up command lines and checks its exit
 * code, frame deltas, audit clock and order of events. The fixture registers a small map whose
 * actors, along with the game instance and hooks bound by the tests, write to shared logs. One
 * actor counts its own ticks through the delta log and asks for the exit that ends the run. These
 * logs and the exit request outlive a run, so they are reset around each test, and a test with
 * several runs must clear the deltas between them. The parsing of the switches is checked
 * separately, without running anything.
 */
#include "Engine/Application/Application.h"
#include "Engine/Core/AuditClock.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Core/ExitRequest.h"
#include "Engine/Framework/FrameHooks.h"
#include "Engine/Framework/GameEngine.h"
#include "Engine/Framework/GameInstance.h"
#include "Engine/Framework/GameModeBase.h"
#include "Engine/Framework/HUD.h"
#include "Engine/Framework/MapRegistry.h"
#include "Engine/Framework/World.h"
#include "Engine/Framework/WorldDelegates.h"
#include "Engine/Object/ObjectRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> GLog;
std::vector<float> GDeltas;
// The audit clock as each tick, and the game instance's Init, read it.
std::vector<double> GClockReadings;
// No clock reading is negative here, so -1 shows that Init never ran, as opposed to a reading of
// 0.
double GClockAtInit = -1.0;
// Frames after which the test actor asks for an exit, and how (code, forced); a negative count never asks.
int GExitAfterFrames = 3;
int GExitCode = 0;
bool GForcedExit = false;
// The failure the game instance finds while it shuts down (an audit cut short); 0 finds none.
int GShutdownFailureCode = 0;

// Records what each frame looked like from inside a tick, and ends the run after the set number of
// frames.
class ATestFrameActor : public AActor
{
    DROVANE_CLASS(ATestFrameActor, AActor)
public:
    ATestFrameActor() { PrimaryActorTick.bCanEverTick = true; }
    void Tick(float DeltaSeconds) override
    {
        GDeltas.push_back(DeltaSeconds);
        GClockReadings.push_back(FAuditClock::Seconds());
        GLog.push_back("tick");
        // The frame number is the size of the delta log, compared for equality so that the request
        // is made once. With a limit of 3 the third tick asks; if the log still held an earlier
        // run's 3 entries, the next tick would be number 4 and no exit would ever be requested.
        if (GExitAfterFrames >= 0 && static_cast<int>(GDeltas.size()) == GExitAfterFrames)
        {
            FExitRequest::RequestExit(GExitCode, GForcedExit);
        }
    }
    void EndPlay(EEndPlayReason Reason) override
    {
        GLog.push_back("endplay");
        AActor::EndPlay(Reason);
    }
};

class ATestLateActor : public AActor
{
    DROVANE_CLASS(ATestLateActor, AActor)
public:
    ATestLateActor()
    {
        PrimaryActorTick.bCanEverTick = true;
        // The later tick group places this actor's entry after the physics hand-off, which the
        // frame order test depends on.
        PrimaryActorTick.TickGroup = ETickingGroup::PostPhysics;
    }
    void Tick(float DeltaSeconds) override { GLog.push_back("postphysics"); }
};

class ATestDrawHUD : public AHUD
{
    DROVANE_CLASS(ATestDrawHUD, AHUD)
public:
    // Leaves an entry whenever a HUD is drawn, so a test can show that the application does not
    // draw one by itself.
    void DrawHUD() override { GLog.push_back("drawhud"); }
};

class ATestAppGameMode : public AGameModeBase
{
    DROVANE_CLASS(ATestAppGameMode, AGameModeBase)
public:
    // Gives the test map a HUD class; without one the absence of "drawhud" in the log would prove
    // nothing.
    ATestAppGameMode() { HUDClass = ATestDrawHUD::StaticClass(); }
};

class UTestAppInstance : public UGameInstance
{
    DROVANE_CLASS(UTestAppInstance, UGameInstance)
public:
    void Init() override
    {
        UGameInstance::Init();
        // Read before the first frame, so a run at a fixed rate must still show 0 here.
        GClockAtInit = FAuditClock::Seconds();
        GLog.push_back("init");
    }
    void Shutdown() override
    {
        GLog.push_back("shutdown");
        // Raised while the run is already ending, after the exit code was requested, to see which
        // of the two codes the application returns.
        if (GShutdownFailureCode != 0)
        {
            FExitRequest::FailEndingRun(GShutdownFailureCode, "cut short");
        }
        UGameInstance::Shutdown();
    }
};

const char* const TestMap = "/Game/Test/AppMap";

class ApplicationFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // These globals belong to the process and not to the fixture, so values set by an earlier
        // test would otherwise carry over.
        GLog.clear();
        GDeltas.clear();
        GClockReadings.clear();
        GClockAtInit = -1.0;
        GExitAfterFrames = 3;
        GExitCode = 0;
        GForcedExit = false;
        GShutdownFailureCode = 0;
        FMapDefinition Map;
        Map.GameModeClass = ATestAppGameMode::StaticClass();
        // The actors are spawned when the application builds the map, since no world exists yet at
        // this point. A test can therefore run the application repeatedly and get new actors each
        // time.
        Map.Build = [](UWorld& World)
        {
            World.SpawnActor<ATestFrameActor>();
            World.SpawnActor<ATestLateActor>();
        };
        FMapRegistry::RegisterMap(TestMap, Map);
        Setup.GameInstanceClass = UTestAppInstance::StaticClass();
        Setup.StartMap = TestMap;
        Setup.StartupModule = [] { GLog.push_back("startup"); };
    }
    void TearDown() override
    {
        // A forced exit leaves its world to the ending process; here the process goes on.
        for (UWorld* World : GetObjectsOfClass<UWorld>())
        {
            World->DestroyWorld(EEndPlayReason::Quit);
        }
        // Collection comes after the worlds are destroyed, so that their objects can go, and the
        // exit request is reset last so that the next test does not start with one pending.
        CollectGarbage();
        FMapRegistry::UnregisterMap(TestMap);
        FExitRequest::Reset();
    }
    int Run(std::vector<std::string> Switches)
    {
        // The first argument is the program's name by convention, so the switches have to start at
        // the second.
        Switches.insert(Switches.begin(), "DrovaneTest");
        // Holds pointers into the strings of Switches. The insertion above must come first, since
        // moving the strings afterwards could leave the pointers dangling; the parameter itself
        // lives until the run returns.
        std::vector<const char*> Argv;
        for (const std::string& Switch : Switches)
        {
            Argv.push_back(Switch.c_str());
        }
        return RunApplication(static_cast<int>(Argv.size()), Argv.data(), Setup);
    }
    FApplicationSetup Setup;
};
} // namespace

TEST(ApplicationRunOptions, SwitchesAndDisplayDecideTheRunMode)
{
    struct FCase
    {
        const char* Name;
        const char* CommandLine;
        bool bHasDisplay;
        bool bHeadless;
        std::optional<double> Rate;
        double Watchdog;
        bool bThreading;
        bool bNullRenderer;
    };
    // No display or the switch alone makes a run headless. A rate counts from 1 to 1000, both
    // included, and a refused one falls back to the mode's default: 1000.5 gives 60 when headless,
    // and -5 gives no fixed rate in a window. A negative watchdog is the same as none, and either
    // threading switch turns threading off.
    const FCase Cases[] = {
        {"no display", "", false, true, 60.0, 0.0, true, false},
        {"headless switch", "-Headless", true, true, 60.0, 0.0, true, false},
        {"window", "", true, false, std::nullopt, 0.0, true, false},
        {"window at a fixed rate", "-FixedFrameRate=30", true, false, 30.0, 0.0, true, false},
        {"zero rate refused", "-FixedFrameRate=0 -Headless", true, true, 60.0, 0.0, true, false},
        {"text rate refused", "-FixedFrameRate=fast", false, true, 60.0, 0.0, true, false},
        {"negative rate refused", "FixedFrameRate=-5", true, false, std::nullopt, 0.0, true, false},
        {"rate below one refused", "-FixedFrameRate=0.05", false, true, 60.0, 0.0, true, false},
        {"rate of one kept", "-FixedFrameRate=1", false, true, 1.0, 0.0, true, false},
        {"rate of 1000 kept", "-FixedFrameRate=1000", false, true, 1000.0, 0.0, true, false},
        {"rate above 1000 refused", "-FixedFrameRate=1000.5", false, true, 60.0, 0.0, true, false},
        {"watchdog and null renderer", "-Watchdog=2.5 -nullrhi", false, true, 60.0, 2.5, true, true},
        {"negative watchdog off", "-Watchdog=-1", false, true, 60.0, 0.0, true, false},
        {"single thread", "-SingleThread", false, true, 60.0, 0.0, false, false},
        {"no threading", "-NoThreading", false, true, 60.0, 0.0, false, false},
    };
    for (const FCase& Case : Cases)
    {
        // The command line is global to the process, so each case replaces the previous one before
        // parsing.
        FCommandLine::Set(Case.CommandLine);
        const FApplicationRunOptions Options = ParseRunOptions(Case.bHasDisplay);
        EXPECT_EQ(Options.bHeadless, Case.bHeadless) << Case.Name;
        EXPECT_EQ(Options.FixedFrameRate, Case.Rate) << Case.Name;
        EXPECT_EQ(Options.WatchdogSeconds, Case.Watchdog) << Case.Name;
        EXPECT_EQ(Options.bThreading, Case.bThreading) << Case.Name;
        EXPECT_EQ(Options.bNullRenderer, Case.bNullRenderer) << Case.Name;
    }
    // Keeps the last case's switch from reaching the tests that follow.
    FCommandLine::Set("");
}

TEST_F(ApplicationFixture, HeadlessFixedRateRunGivesTheSameDeltasEveryTime)
{
    GExitAfterFrames = 12;
    std::vector<std::vector<float>> Runs;
    for (int Run = 0; Run < 2; ++Run)
    {
        // Needed for the run to end at all: the actor counts frames by this log, and 12 old
        // entries would put the second run past its exit frame.
        GDeltas.clear();
        // The loop variable hides the fixture's method of the same name, hence the explicit this.
        EXPECT_EQ(this->Run({"-Headless", "-FixedFrameRate=60"}), 0) << "run " << Run;
        Runs.push_back(GDeltas);
    }
    ASSERT_EQ(Runs[0].size(), 12u);
    EXPECT_EQ(Runs[0], Runs[1]);
    for (float Delta : Runs[0])
    {
        // Exact equality is intended: the delta is the fixed step rounded to float, with nothing
        // measured in it.
        EXPECT_EQ(Delta, static_cast<float>(1.0 / 60.0));
    }
}

TEST_F(ApplicationFixture, FixedRateRunClocksAuditsByTheSummedFrameDeltas)
{
    // Thirty frames at 20 a second add up to 1.5 seconds of game time.
    GExitAfterFrames = 30;
    EXPECT_EQ(Run({"-Headless", "-FixedFrameRate=20"}), 0);
    ASSERT_EQ(GClockReadings.size(), 30u);
    // The game instance starts at 0, and each frame's tick sees the deltas of the frames so far, its own included,
    // however long the frames took on the wall clock.
    EXPECT_EQ(GClockAtInit, 0.0);
    double Sum = 0.0;
    for (std::size_t Frame = 0; Frame < GClockReadings.size(); ++Frame)
    {
        // Adds the float deltas in double and in frame order. The clock has to do the same for the
        // exact comparison to hold; the total is only near 1.5, because 0.05 has no exact binary
        // form.
        Sum += GDeltas[Frame];
        EXPECT_EQ(GClockReadings[Frame], Sum) << "frame " << Frame;
    }
    EXPECT_NEAR(GClockReadings.back(), 1.5, 1e-6);
    EXPECT_TRUE(FAuditClock::IsFixedFrameRate());
}

TEST_F(ApplicationFixture, FrameRunsInputTickPhysicsDrawInOrder)
{
    // A single frame, so that the log holds exactly one pass through the loop and can be compared
    // whole.
    GExitAfterFrames = 1;
    FDelegateHandle Begin = FFrameHooks::OnBeginFrame().Add([](UGameEngine&) { GLog.push_back("beginframe"); });
    FDelegateHandle Draw = FFrameHooks::OnDraw().Add([](UGameEngine&, float) { GLog.push_back("draw"); });
    // The physics module's place in the frame: bound to each new world.
    const FDelegateHandle Physics = FWorldDelegates::PostLoadMapWithWorld().Add(
        [](UWorld* World) { World->OnPhysicsHandOff.Add([](UWorld*, float) { GLog.push_back("physics"); }); });
    ASSERT_EQ(Run({"-Headless", "-FixedFrameRate=1000"}), 0);
    // The delegates are shared by the whole process, so each binding is taken off again, or it
    // would write into the log of later runs.
    FWorldDelegates::PostLoadMapWithWorld().Remove(Physics);
    FFrameHooks::OnBeginFrame().Remove(Begin);
    FFrameHooks::OnDraw().Remove(Draw);
    // The HUD is drawn by the widget layer inside the draw, never by the application on its own (that would draw it
    // twice a frame, once without a canvas).
    EXPECT_EQ(GLog, (std::vector<std::string>{"startup", "init", "beginframe", "tick", "physics", "postphysics", "draw",
                                              "endplay", "shutdown"}));

    // Under the null renderer nothing draws.
    GLog.clear();
    // The exit frame is 1 and the log already has one entry, so without this the second run would
    // never ask to stop.
    GDeltas.clear();
    Begin = FFrameHooks::OnBeginFrame().Add([](UGameEngine&) {});
    Draw = FFrameHooks::OnDraw().Add([](UGameEngine&, float) { GLog.push_back("draw"); });
    ASSERT_EQ(Run({"-Headless", "-NullRHI", "-FixedFrameRate=1000"}), 0);
    FFrameHooks::OnBeginFrame().Remove(Begin);
    FFrameHooks::OnDraw().Remove(Draw);
    EXPECT_EQ(std::count(GLog.begin(), GLog.end(), "draw"), 0);
    EXPECT_EQ(std::count(GLog.begin(), GLog.end(), "drawhud"), 0);
}

TEST_F(ApplicationFixture, ExitCodesForEveryWayARunEnds)
{
    struct FCase
    {
        const char* Name;
        int ExitAfterFrames;
        int Code;
        bool bForced;
        const char* Map;
        const char* Watchdog;
        int ExpectedCode;
        bool bEndPlay;  // the world ended in order
        bool bShutdown; // the game instance shut down
    };
    // An orderly exit ends the world and then the game instance. A forced exit and the watchdog
    // skip both, and a missing map has no world to end but still shuts the instance down. In the
    // watchdog case the count of -1 keeps the actor from asking, so only the 0.3 second limit can
    // end the run.
    const FCase Cases[] = {
        {"orderly exit with a code", 3, 7, false, TestMap, "", 7, true, true},
        {"forced exit", 3, 9, true, TestMap, "", 9, false, false},
        {"missing first map", 3, 0, false, "/Game/Test/NoSuchMap", "", StartFailureExitCode, false, true},
        {"stalled run ended by the watchdog", -1, 0, false, TestMap, "-Watchdog=0.3", WatchdogExitCode, false, false},
    };
    for (const FCase& Case : Cases)
    {
        GLog.clear();
        GDeltas.clear();
        GExitAfterFrames = Case.ExitAfterFrames;
        GExitCode = Case.Code;
        GForcedExit = Case.bForced;
        Setup.StartMap = Case.Map;
        const auto Start = std::chrono::steady_clock::now();
        // Cases without a watchdog pass an empty argument here, which must not count as a switch.
        EXPECT_EQ(Run({"-Headless", "-FixedFrameRate=200", Case.Watchdog}), Case.ExpectedCode) << Case.Name;
        // A generous limit on real time: the longest case waits 0.3 seconds, so reaching 3 means
        // that a run did not end when it should.
        EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(3)) << Case.Name;
        EXPECT_EQ(std::count(GLog.begin(), GLog.end(), "endplay"), Case.bEndPlay ? 1 : 0) << Case.Name;
        EXPECT_EQ(std::count(GLog.begin(), GLog.end(), "shutdown"), Case.bShutdown ? 1 : 0) << Case.Name;
        // Stops before front() is called, which is undefined on an empty vector.
        ASSERT_FALSE(GLog.empty()) << Case.Name;
        EXPECT_EQ(GLog.front(), "startup") << "the module start-up runs first: " << Case.Name;
    }
}

TEST_F(ApplicationFixture, FailureFoundDuringTheShutdownEndsASuccessfulRunWithItsCode)
{
    struct FCase
    {
        const char* Name;
        int RequestedCode;
        int ExpectedCode;
    };
    // The shutdown failure is 5 in both cases. It replaces a requested 0, but a requested 7 is
    // already a failure and stays.
    const FCase Cases[] = {
        {"success turned into the failure", 0, 5},
        {"an earlier failure keeps its code", 7, 7},
    };
    for (const FCase& Case : Cases)
    {
        GDeltas.clear();
        GExitAfterFrames = 2;
        GExitCode = Case.RequestedCode;
        GShutdownFailureCode = 5;
        EXPECT_EQ(Run({"-Headless", "-FixedFrameRate=200"}), Case.ExpectedCode) << Case.Name;
        // The reason goes with the code: it is recorded only when the late failure is the one that
        // counts.
        EXPECT_EQ(FExitRequest::GetReason(), Case.RequestedCode == 0 ? "cut short" : "") << Case.Name;
        // Clears the request between the cases, so the text left by the first cannot pass for a
        // result of the second.
        FExitRequest::Reset();
    }
}
