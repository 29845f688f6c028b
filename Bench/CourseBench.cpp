// Costs of the course model's centreline work: building the loops, and projecting a driving vehicle onto them.
#include "Drovane/Course/KorvathCenterline.h"
#include "Drovane/Course/KorvathCenterlineFrame.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
const FKorvathCourseLayout& LayoutOf(const benchmark::State& State)
{
    switch (State.range(0))
    {
    case 0:
        return GetExhibitionLayout();
    case 1:
        return GetBasicTestLayout();
    default:
        return GetObstacleCourseLayout();
    }
}

// Points along the road, 0.05 m apart (one 200 Hz physics step at 10 m/s), 0.8 m off the centre line and at the
// height of a vehicle's pivot.
std::vector<FKorvathCourseVector> DrivingPath(const FKorvathCourseLayout& Layout)
{
    std::vector<FKorvathCourseVector> Path;
    for (double Along = 0.0; Along < 300.0; Along += 0.05)
    {
        const FKorvathCenterlineFrame Frame = GetCenterlineFrame(Layout, 0, Along);
        Path.push_back({Frame.X - 0.8 * Frame.Tangent.Y, Frame.Y + 0.8 * Frame.Tangent.X, Frame.Z + 0.96});
    }
    return Path;
}

void BM_BuildAllCenterlines(benchmark::State& State)
{
    for (auto _ : State)
    {
        benchmark::DoNotOptimize(BuildExhibitionCenterline());
        benchmark::DoNotOptimize(BuildBasicTestCenterline());
        benchmark::DoNotOptimize(BuildObstacleCourseCenterline());
    }
}
BENCHMARK(BM_BuildAllCenterlines)->Unit(benchmark::kMicrosecond);

// A projection with no previous answer.
void BM_ProjectCold(benchmark::State& State)
{
    const FKorvathCourseLayout& Layout = LayoutOf(State);
    const std::vector<FKorvathCourseVector> Path = DrivingPath(Layout);
    std::size_t I = 0;
    for (auto _ : State)
    {
        const FKorvathCourseVector& P = Path[I];
        benchmark::DoNotOptimize(ProjectOntoCenterline(Layout, P.X, P.Y, P.Z));
        I = (I + 97) % Path.size();
    }
}
BENCHMARK(BM_ProjectCold)->DenseRange(0, 2)->Unit(benchmark::kNanosecond);

// The driving case: each projection starts from the previous answer's segment.
void BM_ProjectNearPrevious(benchmark::State& State)
{
    const FKorvathCourseLayout& Layout = LayoutOf(State);
    const std::vector<FKorvathCourseVector> Path = DrivingPath(Layout);
    std::size_t I = 0;
    std::int32_t Previous = -1;
    for (auto _ : State)
    {
        const FKorvathCourseVector& P = Path[I];
        const FKorvathCenterlineFrame Frame = ProjectOntoCenterline(Layout, P.X, P.Y, P.Z, Previous);
        Previous = Frame.SegmentIndex;
        benchmark::DoNotOptimize(Frame);
        I = (I + 1) % Path.size();
    }
}
BENCHMARK(BM_ProjectNearPrevious)->DenseRange(0, 2)->Unit(benchmark::kNanosecond);

// The same projection without a plan height: nearest road in plan.
void BM_ProjectPlanOnly(benchmark::State& State)
{
    const FKorvathCourseLayout& Layout = LayoutOf(State);
    const std::vector<FKorvathCourseVector> Path = DrivingPath(Layout);
    std::size_t I = 0;
    std::int32_t Previous = -1;
    for (auto _ : State)
    {
        const FKorvathCourseVector& P = Path[I];
        const FKorvathCenterlineFrame Frame = ProjectOntoCenterline(Layout, P.X, P.Y, 1e9, Previous);
        Previous = Frame.SegmentIndex;
        benchmark::DoNotOptimize(Frame);
        I = (I + 1) % Path.size();
    }
}
BENCHMARK(BM_ProjectPlanOnly)->DenseRange(0, 2)->Unit(benchmark::kNanosecond);
} // namespace
