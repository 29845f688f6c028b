// Cost of one frame's pose of the visible vehicle (UpdateVisualAssembly: lamps and gauges, the copies under the lock,
// steering wheel, wheels, tyre shaping and the suspension), rolling with all four tyres reshaped every frame and at
// rest with none.
#include "Drovane/KorvathMaps.h"
#include "Drovane/Session/KorvathSession.h"
#include "Drovane/Vehicle/KorvathVehicle.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Framework/GameEngine.h"
#include "Engine/Framework/World.h"
#include "Engine/Object/Object.h"
#include "Engine/Scene/GeneratedMeshes.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>

namespace
{
// Starts the exhibition map with the basic shapes registered, lets the vehicle settle on its wheels, then stops the
// world so that only the benchmark poses the vehicle. Rolling, each iteration publishes a state whose wheels have
// turned on by 0.1 rad.
void RunVisualUpdate(benchmark::State& State, bool bRolling)
{
    const std::string SavedDir = (std::filesystem::temp_directory_path() / "drovane-vehicle-visual-bench").string();
    std::filesystem::create_directories(SavedDir);
    FCommandLine::Set(std::string("-FixedFrameRate=60 -SavedDir=") + SavedDir);
    RegisterKorvathMaps();
    FGeneratedMeshes::RegisterAll();
    UGameEngine* Engine = NewObject<UGameEngine>(nullptr);
    if (!Engine->Start(UKorvathSession::StaticClass(), KorvathMaps::Exhibition))
    {
        State.SkipWithError("the exhibition map did not start");
        return;
    }
    for (int Frame = 0; Frame < 120; ++Frame)
    {
        Engine->Tick(1.0f / 60.0f);
        Engine->EndFrame();
    }
    UWorld* World = Engine->GetWorld();
    AKorvathVehicle* Vehicle = World->FindFirstActor<AKorvathVehicle>();
    World->SetPaused(true);
    Vehicle->SetSimulationPaused(true);
    for (auto _ : State)
    {
        if (bRolling)
        {
            FScopeLock Lock(Vehicle->VehicleLock);
            for (FKorvathWheelState& Wheel : Vehicle->StateSnapshot.Wheels)
            {
                Wheel.RotationAngle = std::remainder(Wheel.RotationAngle + 0.1, 2.0 * 3.141592653589793);
            }
        }
        Vehicle->UpdateVisualAssembly(1.0f / 60.0f);
    }
    State.counters["mechanical_samples"] = Vehicle->MechanicalSamples;
    Engine->Shutdown();
    Engine->MarkAsGarbage();
    CollectGarbage();
    std::filesystem::remove_all(SavedDir);
}

void BM_VisualUpdateRolling(benchmark::State& State)
{
    RunVisualUpdate(State, true);
}

void BM_VisualUpdateAtRest(benchmark::State& State)
{
    RunVisualUpdate(State, false);
}
} // namespace

BENCHMARK(BM_VisualUpdateRolling)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VisualUpdateAtRest)->Unit(benchmark::kMicrosecond);
