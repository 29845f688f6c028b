// Cost of building a track's road: RebuildTrack of an environment on each track map (a fresh course model, the
// road components with their sections and cooked collision), and the road geometry alone; and the cost of dressing
// the built road, which runs behind the loading card and must stay under 1 s.
#include "Drovane/Course/KorvathCourseSurface.h"
#include "Drovane/Environment/KorvathEnvironment.h"
#include "Drovane/Environment/KorvathRoadMesh.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Framework/World.h"
#include "Engine/Object/Object.h"
#include "Engine/Scene/GeneratedMeshes.h"

#include <benchmark/benchmark.h>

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
} // namespace

BENCHMARK(RebuildTrack)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BuildTrackDressing)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BuildRoadGeometry)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BuildModel)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
