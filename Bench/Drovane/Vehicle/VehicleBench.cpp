// Cost of one physics step of the vehicle (AsyncPhysicsTickActor: the chassis read, the controls, the model step on
// the exhibition course surface, the force hand-off and the snapshot), at rest and rolling under the speed pilot.
#include "Drovane/KorvathMaps.h"
#include "Drovane/Session/KorvathSession.h"
#include "Drovane/Vehicle/KorvathVehicle.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Framework/GameEngine.h"
#include "Engine/Framework/World.h"
#include "Engine/Object/Object.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace
{
// Starts the exhibition map, runs SettleFrames frames, then pauses the world so that only the benchmark steps the
// vehicle: the chassis body keeps the pose and velocity of that moment.
void RunVehicleStep(benchmark::State& State, const char* Switches, int SettleFrames)
{
    const std::string SavedDir = (std::filesystem::temp_directory_path() / "drovane-vehicle-bench").string();
    std::filesystem::create_directories(SavedDir);
    FCommandLine::Set(std::string("-FixedFrameRate=60 -SavedDir=") + SavedDir + " " + Switches);
    RegisterKorvathMaps();
    UGameEngine* Engine = NewObject<UGameEngine>(nullptr);
    if (!Engine->Start(UKorvathSession::StaticClass(), KorvathMaps::Exhibition))
    {
        State.SkipWithError("the exhibition map did not start");
        return;
    }
    for (int Frame = 0; Frame < SettleFrames; ++Frame)
    {
        Engine->Tick(1.0f / 60.0f);
        Engine->EndFrame();
    }
    UWorld* World = Engine->GetWorld();
    AKorvathVehicle* Vehicle = World->FindFirstActor<AKorvathVehicle>();
    World->SetPaused(true);
    for (auto _ : State)
    {
        Vehicle->AsyncPhysicsTickActor(0.005f, 0.0f);
    }
    State.counters["speed_mps"] = Vehicle->GetStateSnapshot().Speed;
    Engine->Shutdown();
    Engine->MarkAsGarbage();
    CollectGarbage();
    std::filesystem::remove_all(SavedDir);
}

void BM_VehicleStepAtRest(benchmark::State& State)
{
    RunVehicleStep(State, "", 120);
}

void BM_VehicleStepRolling(benchmark::State& State)
{
    RunVehicleStep(State, "-KorvathTest=ExhibitionDrive", 60 * 8);
}
} // namespace

BENCHMARK(BM_VehicleStepAtRest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VehicleStepRolling)->Unit(benchmark::kMicrosecond);
