// Costs of the route lamps: the exhibition list as every caller asks for it, a full rebuild of it, the two lists
// kept for the process, and one illumination estimate of the exhibition road.
#include "Drovane/Course/KorvathCourseSurface.h"
#include "Drovane/Course/KorvathIlluminationSummary.h"
#include "Drovane/Course/KorvathRouteLamp.h"
#include "Drovane/Course/KorvathRouteLampAiming.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
const FKorvathCourseSurface& SurfaceOf(const FKorvathCourseLayout& Layout)
{
    const auto Build = [](const FKorvathCourseLayout& Which)
    {
        auto* Surface = new FKorvathCourseSurface();
        BuildCourseSurface(*Surface, Which);
        return Surface;
    };
    static const FKorvathCourseSurface* Exhibition = Build(GetExhibitionLayout());
    static const FKorvathCourseSurface* BasicTest = Build(GetBasicTestLayout());
    static const FKorvathCourseSurface* Obstacle = Build(GetObstacleCourseLayout());
    switch (Layout.Kind)
    {
    case EKorvathCourseKind::Exhibition:
        return *Exhibition;
    case EKorvathCourseKind::BasicTest:
        return *BasicTest;
    default:
        return *Obstacle;
    }
}

// The environment fetches the list on every rebuild of its lights; after the first request of a surface it is
// handed out again.
void BM_ExhibitionLampsPerRequest(benchmark::State& State)
{
    const FKorvathCourseSurface& Surface = SurfaceOf(GetExhibitionLayout());
    benchmark::DoNotOptimize(GetRouteLamps(Surface));
    for (auto _ : State)
    {
        benchmark::DoNotOptimize(GetRouteLamps(Surface));
    }
}
BENCHMARK(BM_ExhibitionLampsPerRequest)->Unit(benchmark::kMicrosecond);

// The whole placement, re-aim and aiming solver on a built surface: the first request of a surface.
void BM_ExhibitionLampsRebuild(benchmark::State& State)
{
    const FKorvathCourseSurface& Surface = SurfaceOf(GetExhibitionLayout());
    for (auto _ : State)
    {
        benchmark::DoNotOptimize(BuildExhibitionRouteLamps(Surface));
    }
}
BENCHMARK(BM_ExhibitionLampsRebuild)->Unit(benchmark::kMillisecond)->Iterations(3);

// The two process-wide lists: the first iteration builds them (template included), later ones copy them.
void BM_BasicTestLamps(benchmark::State& State)
{
    const FKorvathCourseSurface& Surface = SurfaceOf(GetBasicTestLayout());
    for (auto _ : State)
    {
        benchmark::DoNotOptimize(GetRouteLamps(Surface));
    }
}
BENCHMARK(BM_BasicTestLamps)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ObstacleCourseLamps(benchmark::State& State)
{
    const FKorvathCourseSurface& Surface = SurfaceOf(GetObstacleCourseLayout());
    for (auto _ : State)
    {
        benchmark::DoNotOptimize(GetRouteLamps(Surface));
    }
}
BENCHMARK(BM_ObstacleCourseLamps)->Unit(benchmark::kMillisecond)->Iterations(1);

// The lighting report's estimate: every lamp at every road sample, then the summary.
void BM_ExhibitionIlluminationEstimate(benchmark::State& State)
{
    const FKorvathCourseSurface& Surface = SurfaceOf(GetExhibitionLayout());
    const std::vector<FKorvathRouteLamp> Lamps = GetRouteLamps(Surface);
    const std::vector<FKorvathLightingSample> Samples = BuildRouteLightSamples(Surface, 1.0);
    std::vector<double> Lux(Samples.size());
    for (auto _ : State)
    {
        for (std::size_t K = 0; K < Samples.size(); ++K)
        {
            double Sum = 0.0;
            for (const FKorvathRouteLamp& Lamp : Lamps)
            {
                Sum += ComputeLampIlluminance(Lamp, Samples[K]);
            }
            Lux[K] = Sum;
        }
        benchmark::DoNotOptimize(SummarizeRouteIllumination(Samples, Lux));
    }
    State.counters["samples"] = static_cast<double>(Samples.size());
}
BENCHMARK(BM_ExhibitionIlluminationEstimate)->Unit(benchmark::kMicrosecond);
} // namespace
