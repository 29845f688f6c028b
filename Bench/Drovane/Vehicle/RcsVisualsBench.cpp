// Cost of one frame of the thruster gas (TickRcsVisuals): all eight jets at full thrust, the four vertical ones into
// the ground and the four lateral ones into walls, the pool of 48 clouds full, and ten lamps lighting the vapour.
#include "Drovane/Vehicle/BenchVehicleGame.h"
#include "Drovane/Vehicle/KorvathVehicle.h"
#include "Engine/Core/FileHelper.h"
#include "Engine/Framework/World.h"
#include "Engine/Scene/BoxComponent.h"
#include "Engine/Scene/PointLightComponent.h"
#include "Engine/Scene/ProceduralMeshComponent.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>

namespace
{
// Centre and Extent are in world axes: the box gets a place and a size but no rotation. All of it
// is set before RegisterComponent, so the wall is registered in its final state.
void SpawnWall(UWorld* World, const FVector& Centre, const FVector& Extent)
{
    AActor* Actor = World->SpawnActor<AActor>();
    UBoxComponent* Box = NewObject<UBoxComponent>(Actor, "BenchWall");
    Actor->SetRootComponent(Box);
    Box->SetCollisionProfileName("BlockAll");
    Box->SetBoxExtent(Extent);
    Box->SetWorldLocation(Centre);
    Box->RegisterComponent();
}

void SpawnLamp(UWorld* World, const FVector& Location)
{
    AActor* Actor = World->SpawnActor<AActor>();
    UPointLightComponent* Lamp = NewObject<UPointLightComponent>(Actor, "BenchLamp");
    Actor->SetRootComponent(Lamp);
    Lamp->SetIntensity(8000.0f);
    Lamp->SetAttenuationRadius(2500.0f);
    Lamp->SetWorldLocation(Location);
    Lamp->RegisterComponent();
}

// The run goes in a fixed order: write the configuration, start the map, add walls and lamps,
// force the nozzle state, warm up, take the counter baselines, then time.
void BM_RcsVisualsEightJetsAtAWall(benchmark::State& State)
{
    FBenchVehicleGame Game("rcs-visuals-bench");
    // The configuration must be on disk before Start, whose switches name its path.
    std::filesystem::create_directories(Game.SavedDir + "/Kit");
    if (!FFileHelper::SaveStringToFile(R"({"Installed": true})", Game.SavedDir + "/Kit/Rcs.json", EFileEncoding::Utf8))
    {
        State.SkipWithError("Rcs.json could not be written");
        return;
    }
    if (!Game.Start(State, "KorvathRcsConfigurationPath=" + Game.SavedDir + "/Kit/Rcs.json KorvathRcsVisualQuality=2",
                    KorvathMaps::BasicTest, 60, false))
    {
        return;
    }
    UWorld* World = Game.World;
    AKorvathVehicle* Vehicle = Game.Vehicle;
    const FVector Centre = Vehicle->GetChassisLocation();
    const FVector Right = Vehicle->GetRootComponent()->GetRightVector();
    // The centres lie 260 to each side along the vehicle's right; with that axis on world Y and a
    // half width of 100, the inner faces stand 160 from the chassis centre.
    for (const double Side : {-1.0, 1.0})
    {
        SpawnWall(World, Centre + Right * (Side * 260.0), FVector(400.0, 100.0, 400.0));
    }
    for (int Lamp = 0; Lamp < 10; ++Lamp)
    {
        // Ten lamps run from -450 to 450 along X, alternating 120 to either side. The outermost is
        // about 554 from the chassis centre, well inside the 2500 attenuation radius.
        SpawnLamp(World, Centre + FVector(-450.0 + 100.0 * Lamp, Lamp % 2 == 0 ? -120.0 : 120.0, 300.0));
    }
    {
        // The published state is written under VehicleLock, and the enclosing braces release it
        // before the first visual tick. The loops below do not tick the world, so one write serves
        // the whole run.
        FScopeLock Lock(Vehicle->VehicleLock);
        const FKorvathRcsSettings& Settings = Vehicle->RcsSystem.Settings;
        for (int Nozzle = 0; Nozzle < 8; ++Nozzle)
        {
            Vehicle->PublishedRcsState.NozzleForcesN[Nozzle] =
                Nozzle < 4 ? Settings.VerticalThrustN : Settings.HorizontalThrustN;
        }
    }
    // Two seconds of frames let the cloud pool fill before timing starts.
    for (int Frame = 0; Frame < 120; ++Frame)
    {
        Vehicle->TickRcsVisuals(1.0f / 60.0f);
    }
    // Baselines are taken after the warm-up, so its rays stay out of the per-frame averages.
    const std::int32_t GasQueries = Vehicle->RcsGasStatistics.Queries;
    const std::int64_t LightingQueries = Vehicle->RcsLightingQueries;
    for (auto _ : State)
    {
        Vehicle->TickRcsVisuals(1.0f / 60.0f);
    }
    // At least 1, so the divisions below hold even when no iteration ran.
    const double Frames = static_cast<double>(std::max<std::int64_t>(State.iterations(), 1));
    State.counters["gas_rays_per_frame"] = (Vehicle->RcsGasStatistics.Queries - GasQueries) / Frames;
    State.counters["light_rays_per_frame"] =
        static_cast<double>(Vehicle->RcsLightingQueries - LightingQueries) / Frames;
    const auto Alive = std::count_if(Vehicle->RcsClouds.begin(), Vehicle->RcsClouds.end(),
                                     [](const FKorvathRcsCloud& Cloud) { return Cloud.Active; });
    State.counters["clouds"] = static_cast<double>(Alive);
    State.counters["emitting_mask"] = Vehicle->RcsGasStatistics.EmittingMask;
    State.counters["hits"] = Vehicle->RcsGasStatistics.Hits;
    State.counters["light_sources"] = static_cast<double>(Vehicle->RcsLightSources.size());
    // Unlike the ray counters this has no baseline, so it includes the refreshes before the timed
    // loop.
    State.counters["lighting_refreshes"] = static_cast<double>(Vehicle->RcsLightingRefreshes);
}
} // namespace

BENCHMARK(BM_RcsVisualsEightJetsAtAWall)->Unit(benchmark::kMicrosecond);
