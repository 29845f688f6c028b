// The start map in a headless engine for the start-screen controller's tests: the start-screen game mode, empty
// stand-ins for the track maps, a wall clock the test advances and frames of one sixtieth of a second.
#pragma once

#include "Drovane/KorvathStartScreenGameMode.h"
#include "Drovane/Session/KorvathSession.h"
#include "Drovane/StartScreen/KorvathStartScreenController.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Core/ExitRequest.h"
#include "Engine/Core/PlatformTime.h"
#include "Engine/Framework/GameEngine.h"
#include "Engine/Framework/MapRegistry.h"
#include "Engine/Framework/World.h"
#include "Engine/Render/ScreenshotRequest.h"
#include "Engine/Slate/LoadingScreen.h"
#include "Engine/Slate/SlateApplication.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace KorvathStartScreenTesting
{
// Stands in for the platform clock and moves only when a test writes Now. Because it starts at
// 500, code that mistook a clock reading for elapsed time would see a welcome long past its 7 s
// prompt.
class FTestClock : public IPlatformClock
{
public:
    double Seconds() const override { return Now; }
    double Now = 500.0;
};

// The order matters: tests pick maps by index, with 0 for the exhibition, 1 for the obstacle
// course and 2 for the basic test track.
constexpr std::array<const char*, 3> TrackMaps = {"/Game/Maps/VehicleExhibition", "/Game/Maps/ObstacleCourse",
                                                  "/Game/Maps/BasicTestTrack"};
} // namespace KorvathStartScreenTesting

class FKorvathStartScreenWorld : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Installs a pointer to a member of this fixture, so TearDown has to remove it before the
        // fixture is destroyed.
        FPlatformTime::SetClockOverride(&Clock);
        FSlateApplication::Get().Reset();
        FExitRequest::Reset();
        FScreenshotRequest::Cancel();
        const ::testing::TestInfo* Test = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test name keep parallel runs and neighbouring tests out of each
        // other's files. A folder left by an earlier process with the same id is deleted below;
        // the error_code overload reports failure without throwing.
        Folder = (std::filesystem::temp_directory_path() /
                  ("drovane-startscreen-" + std::to_string(::getpid()) + "-" + Test->name()))
                     .string();
        std::error_code Ignored;
        std::filesystem::remove_all(Folder, Ignored);
        FMapDefinition Start;
        Start.GameModeClass = AKorvathStartScreenGameMode::StaticClass();
        FMapRegistry::RegisterMap("/Game/Maps/MainScreen", Start);
        for (const char* Map : KorvathStartScreenTesting::TrackMaps)
        {
            FMapRegistry::RegisterMap(Map, FMapDefinition());
        }
    }
    void TearDown() override
    {
        // The engine goes first, while its maps and clock are still in place. The clock override
        // is removed last, so the steps in between still run on test time.
        StopEngine();
        std::error_code Ignored;
        std::filesystem::remove_all(Folder, Ignored);
        FScreenshotRequest::Cancel();
        for (const char* Map : KorvathStartScreenTesting::TrackMaps)
        {
            // A test may already have unregistered one of these maps, so this call has to accept a
            // name that is no longer there.
            FMapRegistry::UnregisterMap(Map);
        }
        FMapRegistry::UnregisterMap("/Game/Maps/MainScreen");
        FCommandLine::Set("");
        FExitRequest::Reset();
        FLoadingScreen::Get().StopLoadingScreen();
        FSlateApplication::Get().Reset();
        FPlatformTime::SetClockOverride(nullptr);
    }

    // Boots a new engine on the start map, with Options passed on to it. It overwrites Engine, so
    // a second call in one test needs StopEngine first.
    void StartWith(const std::string& Switches, std::string_view Options = {})
    {
        // Set before Start because the controller acts on the switches while the map starts. The
        // fixed rate matches the 1/60 s step in RunFor.
        FCommandLine::Set("-FixedFrameRate=60 " + Switches);
        Engine = NewObject<UGameEngine>(nullptr);
        ASSERT_TRUE(Engine->Start(UKorvathSession::StaticClass(), "/Game/Maps/MainScreen", Options));
    }
    // Ends the running engine, if any, so that the next StartWith begins afresh.
    void StopEngine()
    {
        if (Engine != nullptr)
        {
            Engine->Shutdown();
            // Marked before the collection so that this pass can reclaim the engine; the pointer
            // is then cleared, which makes a repeated StopEngine skip this block.
            Engine->MarkAsGarbage();
            CollectGarbage();
            Engine = nullptr;
        }
        FExitRequest::Reset();
        FLoadingScreen::Get().StopLoadingScreen();
        FSlateApplication::Get().Reset();
    }
    // Frames until Seconds have passed or the run asked to end. Screenshot requests are collected in order (no
    // renderer takes them here).
    void RunFor(double Seconds)
    {
        const double End = Clock.Now + Seconds;
        // The 1e-9 absorbs rounding from adding 1/60 many times; without it a sum just below End
        // would cost an extra frame. RunFor(0.1) is therefore 6 frames, and a duration that is no
        // whole number of frames is rounded up.
        while (Clock.Now < End - 1e-9 && !FExitRequest::IsExitRequested())
        {
            // Advanced before Tick, so the engine sees the time at the end of the step.
            Clock.Now += 1.0 / 60.0;
            Engine->Tick(1.0f / 60.0f);
            if (FScreenshotRequest::IsScreenshotRequested())
            {
                Screenshots.push_back(FScreenshotRequest::GetFilename());
                FScreenshotRequest::Cancel();
            }
            Engine->EndFrame();
        }
    }
    // Looks the controller up in the current world, and gives null if the first player controller
    // is of another class, so call it again after a map change.
    AKorvathStartScreenController* Controller() const
    {
        return Cast<AKorvathStartScreenController>(Engine->GetWorld()->GetFirstPlayerController());
    }
    std::string MapName() const { return Engine->GetWorld()->GetMapName(); }
    // Sends down and up with no frame between them, so two calls in a row count as two separate
    // presses, not as a held key.
    static void Press(const char* Key)
    {
        FSlateApplication::Get().ProcessKeyDownEvent(FKeyEvent(FKey(Key)));
        FSlateApplication::Get().ProcessKeyUpEvent(FKeyEvent(FKey(Key)));
    }

    KorvathStartScreenTesting::FTestClock Clock;
    UGameEngine* Engine = nullptr;
    std::string Folder; // this test's own temporary folder, created by whoever writes into it
    std::vector<std::string> Screenshots;
};
