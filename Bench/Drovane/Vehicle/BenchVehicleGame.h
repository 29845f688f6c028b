// The game a vehicle benchmark runs in: one map started with a saved folder of the benchmark's own and its switches,
// the vehicle settled for some frames of 1/60 s, then the world paused so that only the benchmark moves the vehicle.
// Going out of scope shuts the engine down and removes the folder.
#pragma once

#include "Drovane/KorvathMaps.h"
#include "Drovane/Session/KorvathSession.h"
#include "Drovane/Vehicle/KorvathVehicle.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Framework/GameEngine.h"
#include "Engine/Framework/World.h"
#include "Engine/Object/Object.h"
#include "Engine/Scene/GeneratedMeshes.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <string_view>

class FBenchVehicleGame
{
public:
    // Makes the folder drovane-<Name> under the system's temporary folder, so that a benchmark can write its
    // settings files there before Start.
    explicit FBenchVehicleGame(std::string_view Name)
        : SavedDir((std::filesystem::temp_directory_path() / ("drovane-" + std::string(Name))).string())
    {
        std::filesystem::create_directories(SavedDir);
    }

    ~FBenchVehicleGame()
    {
        if (Engine != nullptr)
        {
            Engine->Shutdown();
            Engine->MarkAsGarbage();
            CollectGarbage();
        }
        std::filesystem::remove_all(SavedDir);
    }

    FBenchVehicleGame(const FBenchVehicleGame&) = delete;
    FBenchVehicleGame& operator=(const FBenchVehicleGame&) = delete;

    // Starts Map with Switches after the frame-rate and saved-folder ones, the generated shapes registered when asked,
    // and ticks SettleFrames frames. False, with the error set on State, when the map does not start.
    bool Start(benchmark::State& State, const std::string& Switches, std::string_view Map, int SettleFrames,
               bool bGeneratedMeshes)
    {
        FCommandLine::Set("-FixedFrameRate=60 -SavedDir=" + SavedDir + " " + Switches);
        RegisterKorvathMaps();
        if (bGeneratedMeshes)
        {
            FGeneratedMeshes::RegisterAll();
        }
        Engine = NewObject<UGameEngine>(nullptr);
        if (!Engine->Start(UKorvathSession::StaticClass(), Map))
        {
            State.SkipWithError(("the map " + std::string(Map) + " did not start").c_str());
            return false;
        }
        for (int Frame = 0; Frame < SettleFrames; ++Frame)
        {
            Engine->Tick(1.0f / 60.0f);
            Engine->EndFrame();
        }
        World = Engine->GetWorld();
        Vehicle = World->FindFirstActor<AKorvathVehicle>();
        return true;
    }

    // Stops the world's clock; with bSimulation the vehicle's physics step too.
    void Pause(bool bSimulation) const
    {
        World->SetPaused(true);
        if (bSimulation)
        {
            Vehicle->SetSimulationPaused(true);
        }
    }

    const std::string SavedDir;
    UGameEngine* Engine = nullptr;
    UWorld* World = nullptr;
    AKorvathVehicle* Vehicle = nullptr;
};
