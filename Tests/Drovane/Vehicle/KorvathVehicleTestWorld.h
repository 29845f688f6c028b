// A running game for vehicle tests: a temporary saved-data folder, the game's maps, an engine started on one driving
// map with the game's session, and frames run at a fixed 60 per second.
#pragma once

#include "Drovane/KorvathMaps.h"
#include "Drovane/Session/KorvathSession.h"
#include "Drovane/Vehicle/KorvathVehicle.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Core/ExitRequest.h"
#include "Engine/Framework/GameEngine.h"
#include "Engine/Framework/World.h"
#include "Engine/Object/Object.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

class KorvathVehicleTestWorld : public ::testing::Test
{
protected:
    void TearDown() override
    {
        StopEngine();
        FCommandLine::Set("");
        FExitRequest::Reset();
        std::error_code Ignored;
        std::filesystem::remove_all(SavedDir, Ignored);
    }

    // The saved-data folder StartOn uses, for files a test puts there before the engine starts.
    static std::string TestSavedDir()
    {
        return (std::filesystem::temp_directory_path() /
                ("drovane-vehicle-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name()))
            .string();
    }

    // Starts the engine on Map with the extra switches on the command line.
    void StartOn(std::string_view Map, const std::string& Switches = {})
    {
        SavedDir = TestSavedDir();
        std::filesystem::create_directories(SavedDir);
        FCommandLine::Set("-FixedFrameRate=60 -SavedDir=" + SavedDir + " " + Switches);
        FExitRequest::Reset();
        RegisterKorvathMaps();
        Engine = NewObject<UGameEngine>(nullptr);
        ASSERT_TRUE(Engine->Start(UKorvathSession::StaticClass(), Map));
    }

    void StopEngine()
    {
        if (Engine != nullptr)
        {
            Engine->Shutdown();
            Engine->MarkAsGarbage();
            Engine = nullptr;
            CollectGarbage();
        }
    }

    void RunFrames(int Count, float Delta = 1.0f / 60.0f)
    {
        for (int Frame = 0; Frame < Count; ++Frame)
        {
            Engine->Tick(Delta);
            Engine->EndFrame();
        }
    }

    UWorld* World() const { return Engine->GetWorld(); }
    AKorvathVehicle* Vehicle() const { return World()->FindFirstActor<AKorvathVehicle>(); }
    UKorvathSession* Session() const { return Cast<UKorvathSession>(Engine->GetGameInstance()); }

    UGameEngine* Engine = nullptr;
    std::string SavedDir;
};
