// Cost of one physics step of the vehicle (AsyncPhysicsTickActor) rolling on the exhibition course with the scene
// contact active (wheel boxes searched, scene rays and their shortcut, the scene as the wheel ground), with the four
// wheel contacts solved serially (threading off) and as parallel jobs: once with the world paused (the chassis held
// where the drive left it, so the same step repeats) and once while the world steps and the vehicle keeps driving.
#include "Drovane/KorvathMaps.h"
#include "Drovane/Session/KorvathSession.h"
#include "Drovane/Vehicle/KorvathVehicle.h"
#include "Drovane/Vehicle/SceneContact/KorvathContactBatch.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Framework/GameEngine.h"
#include "Engine/Framework/World.h"
#include "Engine/Object/Object.h"
#include "Engine/Tasks/TaskPool.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace
{
// Starts the exhibition map with the given switches and drives it under the speed pilot for 8 s; null (the
// benchmark skipped) when the map does not start.
UGameEngine* StartDrivenExhibition(benchmark::State& State, const std::string& SavedDir, const std::string& Switches,
                                   bool bParallel)
{
    std::filesystem::create_directories(SavedDir);
    FCommandLine::Set("-FixedFrameRate=60 -SavedDir=" + SavedDir + " -KorvathTest=ExhibitionDrive" + Switches);
    RegisterKorvathMaps();
    UGameEngine* Engine = NewObject<UGameEngine>(nullptr);
    if (!Engine->Start(UKorvathSession::StaticClass(), KorvathMaps::Exhibition))
    {
        State.SkipWithError("the exhibition map did not start");
        return nullptr;
    }
    FTaskPool::SetThreadingEnabled(bParallel);
    for (int Frame = 0; Frame < 60 * 8; ++Frame)
    {
        Engine->Tick(1.0f / 60.0f);
        Engine->EndFrame();
    }
    return Engine;
}

void FinishDrivenExhibition(benchmark::State& State, UGameEngine* Engine, const AKorvathVehicle& Vehicle,
                            std::uint64_t DispatchesBefore, const std::string& SavedDir)
{
    FTaskPool::SetThreadingEnabled(true);
    State.counters["parallel_dispatches"] =
        static_cast<double>(ReadWheelContactBatchCounters().ParallelDispatches - DispatchesBefore);
    State.counters["speed_mps"] = Vehicle.GetStateSnapshot().Speed;
    Engine->Shutdown();
    Engine->MarkAsGarbage();
    CollectGarbage();
    std::filesystem::remove_all(SavedDir);
}

// After the drive the world is paused, so that only the benchmark steps the vehicle.
void RunSceneContactStep(benchmark::State& State, bool bParallel)
{
    const std::string SavedDir = (std::filesystem::temp_directory_path() / "drovane-scene-contact-bench").string();
    UGameEngine* Engine = StartDrivenExhibition(State, SavedDir, "", bParallel);
    if (Engine == nullptr)
    {
        return;
    }
    UWorld* World = Engine->GetWorld();
    AKorvathVehicle* Vehicle = World->FindFirstActor<AKorvathVehicle>();
    World->SetPaused(true);
    const std::uint64_t DispatchesBefore = ReadWheelContactBatchCounters().ParallelDispatches;
    for (auto _ : State)
    {
        Vehicle->AsyncPhysicsTickActor(0.005f, 0.0f);
    }
    FinishDrivenExhibition(State, Engine, *Vehicle, DispatchesBefore, SavedDir);
}

// The pilot keeps driving along the road while the world steps; each iteration is one frame, timed by the
// vehicle's own clock of its latest physics step in that frame (the other steps and the rest of the world untimed).
void RunDrivingSceneContactStep(benchmark::State& State, bool bParallel)
{
    const std::string SavedDir = (std::filesystem::temp_directory_path() / "drovane-scene-driving-bench").string();
    UGameEngine* Engine = StartDrivenExhibition(State, SavedDir, " -KorvathTestSeconds=120", bParallel);
    if (Engine == nullptr)
    {
        return;
    }
    AKorvathVehicle* Vehicle = Engine->GetWorld()->FindFirstActor<AKorvathVehicle>();
    const std::uint64_t DispatchesBefore = ReadWheelContactBatchCounters().ParallelDispatches;
    for (auto _ : State)
    {
        Engine->Tick(1.0f / 60.0f);
        Engine->EndFrame();
        State.SetIterationTime(Vehicle->GetStateSnapshot().PhysicsStepMs * 1e-3);
    }
    FinishDrivenExhibition(State, Engine, *Vehicle, DispatchesBefore, SavedDir);
}

void BM_VehicleSceneContactStepSerial(benchmark::State& State)
{
    RunSceneContactStep(State, false);
}

void BM_VehicleSceneContactStepParallel(benchmark::State& State)
{
    RunSceneContactStep(State, true);
}

void BM_VehicleSceneContactDrivingSerial(benchmark::State& State)
{
    RunDrivingSceneContactStep(State, false);
}

void BM_VehicleSceneContactDrivingParallel(benchmark::State& State)
{
    RunDrivingSceneContactStep(State, true);
}
} // namespace

BENCHMARK(BM_VehicleSceneContactStepSerial)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VehicleSceneContactStepParallel)->Unit(benchmark::kMicrosecond);
// 3000 frames: 50 s of driving at about 2 m/s, well before the pilot brakes.
BENCHMARK(BM_VehicleSceneContactDrivingSerial)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VehicleSceneContactDrivingParallel)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);
