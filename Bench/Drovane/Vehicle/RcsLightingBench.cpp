// Cost of the thruster vapour's scene lighting on the obstacle course at night, where every route lamp is lit: one
// gathering of the world's lights, and one gathering with all 56 volumes (8 jets, 48 clouds) around the vehicle
// written, as a frame at the 0.05 s step does at most.
#include "Drovane/KorvathMaps.h"
#include "Drovane/Session/KorvathSession.h"
#include "Drovane/Vehicle/KorvathVehicle.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Framework/GameEngine.h"
#include "Engine/Framework/World.h"
#include "Engine/Object/Object.h"
#include "Engine/Scene/GeneratedMeshes.h"
#include "Engine/Scene/MaterialInstanceDynamic.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace
{
void RunLighting(benchmark::State& State, bool bVolumes)
{
    const std::string SavedDir = (std::filesystem::temp_directory_path() / "drovane-rcs-lighting-bench").string();
    std::filesystem::create_directories(SavedDir);
    FCommandLine::Set(std::string("-FixedFrameRate=60 KorvathHour=23 -SavedDir=") + SavedDir);
    RegisterKorvathMaps();
    FGeneratedMeshes::RegisterAll();
    UGameEngine* Engine = NewObject<UGameEngine>(nullptr);
    if (!Engine->Start(UKorvathSession::StaticClass(), KorvathMaps::ObstacleCourse))
    {
        State.SkipWithError("the obstacle course did not start");
        return;
    }
    for (int Frame = 0; Frame < 60; ++Frame)
    {
        Engine->Tick(1.0f / 60.0f);
        Engine->EndFrame();
    }
    UWorld* World = Engine->GetWorld();
    AKorvathVehicle* Vehicle = World->FindFirstActor<AKorvathVehicle>();
    World->SetPaused(true);
    Vehicle->SetSimulationPaused(true);
    UMaterialInstanceDynamic* Material = UMaterialInstanceDynamic::Create(nullptr, Vehicle);
    const FVector Centre = Vehicle->GetChassisLocation();
    const std::int64_t QueriesBefore = Vehicle->RcsLightingQueries;
    std::int64_t Iterations = 0;
    for (auto _ : State)
    {
        Vehicle->RefreshRcsVaporLighting(0.05f);
        if (bVolumes)
        {
            for (std::int32_t Slot = 0; Slot < AKorvathVehicle::RcsLitVolumeCount; ++Slot)
            {
                const FVector Base = Centre + FVector(-250.0 + 9.0 * Slot, (Slot % 2 == 0 ? -1.0 : 1.0) * 120.0, -40.0);
                Vehicle->ApplyRcsVaporLighting(Material, Slot, Base, FVector(0.0, 0.0, -1.0), 40.0, 150.0, 0.05f);
            }
        }
        ++Iterations;
    }
    State.counters["light_sources"] = static_cast<double>(Vehicle->RcsLightSources.size());
    State.counters["rays_per_iteration"] =
        Iterations > 0 ? static_cast<double>(Vehicle->RcsLightingQueries - QueriesBefore) / Iterations : 0.0;
    Engine->Shutdown();
    Engine->MarkAsGarbage();
    CollectGarbage();
    std::filesystem::remove_all(SavedDir);
}

void BM_RcsLightGathering(benchmark::State& State)
{
    RunLighting(State, false);
}

void BM_RcsLightingAllVolumes(benchmark::State& State)
{
    RunLighting(State, true);
}
} // namespace

BENCHMARK(BM_RcsLightGathering)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RcsLightingAllVolumes)->Unit(benchmark::kMicrosecond);
