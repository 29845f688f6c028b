// Cost of the thruster vapour's scene lighting on the obstacle course at night, where every route lamp is lit: one
// gathering of the world's lights, and one gathering with all 56 volumes (8 jets, 48 clouds) around the vehicle
// written, as a frame at the 0.05 s step does at most.
#include "Drovane/Vehicle/BenchVehicleGame.h"
#include "Drovane/Vehicle/KorvathVehicle.h"
#include "Engine/Framework/World.h"
#include "Engine/Scene/MaterialInstanceDynamic.h"

#include <benchmark/benchmark.h>

namespace
{
void RunLighting(benchmark::State& State, bool bVolumes)
{
    FBenchVehicleGame Game("rcs-lighting-bench");
    if (!Game.Start(State, "KorvathHour=23", KorvathMaps::ObstacleCourse, 60, true))
    {
        return;
    }
    Game.Pause(true);
    AKorvathVehicle* Vehicle = Game.Vehicle;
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
