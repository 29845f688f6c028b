// Cost of building a track's road: RebuildTrack of an environment on each track map (a fresh course model, the
// road components with their sections and cooked collision), and the road geometry alone; and the cost of dressing
// the built road, which runs behind the loading card and must stay under 1 s. One frame of the time of day and the
// weather with every gust and wheel-dust puff alive must stay under 0.1 ms.
#include "Drovane/Course/KorvathCourseSurface.h"
#include "Drovane/Environment/KorvathEnvironment.h"
#include "Drovane/Environment/KorvathRoadMesh.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Framework/Pawn.h"
#include "Engine/Framework/World.h"
#include "Engine/Object/Object.h"
#include "Engine/Scene/GeneratedMeshes.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace
{
const char* const Maps[] = {"/Game/Maps/VehicleExhibition", "/Game/Maps/BasicTestTrack", "/Game/Maps/ObstacleCourse"};
const FKorvathCourseLayout* const Layouts[] = {&GetExhibitionLayout(), &GetBasicTestLayout(),
                                               &GetObstacleCourseLayout()};

void RebuildTrack(benchmark::State& State)
{
    FGeneratedMeshes::RegisterAll();
    UWorld* World = UWorld::CreateWorld(EWorldType::Game, nullptr, Maps[State.range(0)]);
    auto* Environment = World->SpawnActor<AKorvathEnvironment>();
    for (auto _ : State)
    {
        Environment->RebuildTrack(false);
        benchmark::DoNotOptimize(Environment->Road);
    }
    State.SetLabel(Environment->GetTrackId());
    World->DestroyWorld(EEndPlayReason::Quit);
    CollectGarbage();
}

void BuildTrackDressing(benchmark::State& State)
{
    FGeneratedMeshes::RegisterAll();
    UWorld* World = UWorld::CreateWorld(EWorldType::Game, nullptr, Maps[State.range(0)]);
    auto* Environment = World->SpawnActor<AKorvathEnvironment>();
    for (auto _ : State)
    {
        Environment->BuildTrackDressing();
        benchmark::DoNotOptimize(Environment->Dressing.data());
    }
    State.counters["components"] = static_cast<double>(Environment->Dressing.size());
    State.SetLabel(Environment->GetTrackId());
    World->DestroyWorld(EEndPlayReason::Quit);
    CollectGarbage();
}

void BuildRoadGeometry(benchmark::State& State)
{
    FKorvathCourseSurface Surface;
    BuildCourseSurface(Surface, *Layouts[State.range(0)]);
    for (auto _ : State)
    {
        benchmark::DoNotOptimize(BuildRoadMeshComponents(Surface));
    }
    State.SetLabel(Layouts[State.range(0)]->Id);
}

void BuildModel(benchmark::State& State)
{
    for (auto _ : State)
    {
        FKorvathCourseSurface Surface;
        BuildCourseSurface(Surface, *Layouts[State.range(0)]);
        benchmark::DoNotOptimize(Surface.TopTriangles.data());
    }
    State.SetLabel(Layouts[State.range(0)]->Id);
}

// A vehicle driving at 6 m/s on loose ground, so that every update raises puffs.
FKorvathVehicleState MakeDustyState()
{
    FKorvathVehicleState Vehicle;
    for (FKorvathWheelState& Wheel : Vehicle.Wheels)
    {
        Wheel.bInContact = true;
        Wheel.Load = 4000.0;
        Wheel.SurfaceKind = 4;
        Wheel.SlipRatio = 0.2;
    }
    Vehicle.Speed = 6.0;
    return Vehicle;
}

void WeatherFrame(benchmark::State& State)
{
    const std::filesystem::path SavedDir = std::filesystem::temp_directory_path() / "drovane-weather-bench";
    FCommandLine::Set("-SavedDir=" + SavedDir.string() + " KorvathWeatherProfile=4 KorvathWeatherQuality=2");
    FGeneratedMeshes::RegisterAll();
    UWorld* World = UWorld::CreateWorld(EWorldType::Game, nullptr, Maps[2]);
    auto* Environment = World->SpawnActor<AKorvathEnvironment>();
    World->SpawnActor<APawn>();
    World->BeginPlay();
    World->Tick(1.0f / 60.0f); // the environment finds the vehicle
    const FKorvathVehicleState Vehicle = MakeDustyState();
    Environment->VehicleStateSource = [&Vehicle]() -> std::optional<FKorvathVehicleState> { return Vehicle; };
    for (int Gust = 0; Gust < FKorvathWeatherGusts::SlotCount; ++Gust)
    {
        Environment->SpawnDustGust();
        // Held in mid-life for the whole run: at this age a frame no longer moves the float age.
        Environment->WindDust.DustGusts[Gust].Lifetime = 1.0e6f;
        Environment->WindDust.DustGusts[Gust].Age = 0.5e6f;
    }
    Environment->WindDust.NextGustSeconds = 1.0e6f;
    for (int Puff = 0; Puff < FKorvathWheelDust::SlotCount; ++Puff)
    {
        Environment->WheelDust.SpawnWheelDustPuff(Vehicle.Wheels[0], Vehicle.Speed, Environment->Weather, 24);
    }
    for (auto _ : State)
    {
        Environment->ApplyTimeOfDay();
        Environment->TickWeather(1.0f / 60.0f);
    }
    std::int32_t Puffs = 0;
    for (const FKorvathWheelDustPuff& Puff : Environment->WheelDust.WheelDustPuffs)
    {
        Puffs += Puff.bActive ? 1 : 0;
    }
    State.counters["gustVolumes"] = Environment->WindDust.CountVisibleVolumes();
    State.counters["puffs"] = Puffs;
    State.SetLabel(Environment->GetTrackId());
    World->DestroyWorld(EEndPlayReason::Quit);
    CollectGarbage();
    FCommandLine::Set("");
    std::error_code Ignored;
    std::filesystem::remove_all(SavedDir, Ignored);
}

// The track measurement report at night with both measurement switches on, as a self-test's end-of-run report
// builds it: under 0.5 s on every track.
void BuildTrackDiagnostics(benchmark::State& State)
{
    const std::filesystem::path SavedDir = std::filesystem::temp_directory_path() / "drovane-measurement-bench";
    FCommandLine::Set("-SavedDir=" + SavedDir.string() + " KorvathTrackDiagnostics KorvathFixtureDiagnostics");
    FGeneratedMeshes::RegisterAll();
    UWorld* World = UWorld::CreateWorld(EWorldType::Game, nullptr, Maps[State.range(0)]);
    auto* Environment = World->SpawnActor<AKorvathEnvironment>();
    World->SpawnActor<APawn>();
    World->BeginPlay();
    World->Tick(1.0f / 60.0f); // the environment finds the vehicle
    Environment->SetDayNightCycle(false);
    Environment->SetHour(23.0f);
    std::size_t Keys = 0;
    for (auto _ : State)
    {
        FJsonObject Out;
        Environment->BuildTrackDiagnostics(Out, nullptr);
        Keys = Out.GetKeys().size();
        benchmark::DoNotOptimize(Keys);
    }
    State.counters["keys"] = static_cast<double>(Keys);
    State.SetLabel(Environment->GetTrackId());
    World->DestroyWorld(EEndPlayReason::Quit);
    CollectGarbage();
    FCommandLine::Set("");
    std::error_code Ignored;
    std::filesystem::remove_all(SavedDir, Ignored);
}
} // namespace

BENCHMARK(WeatherFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(RebuildTrack)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BuildTrackDressing)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BuildRoadGeometry)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BuildModel)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BuildTrackDiagnostics)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
