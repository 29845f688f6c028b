// Costs of the course model: building the centreline loops and the triangle surfaces, projecting a driving vehicle
// onto the road, and the ground queries of the wheel contact.
#include "Drovane/Course/KorvathCenterline.h"
#include "Drovane/Course/KorvathCenterlineFrame.h"
#include "Drovane/Course/KorvathCourseParallel.h"
#include "Drovane/Course/KorvathCourseSurface.h"
#include "Drovane/Course/KorvathCourseSurfaceIndex.h"
#include "Drovane/Course/KorvathSurfaceQueries.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <random>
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

// Resident set size of the process in bytes (Linux).
double ResidentBytes()
{
    std::ifstream Statm("/proc/self/statm");
    double Pages = 0.0;
    double Resident = 0.0;
    Statm >> Pages >> Resident;
    return Resident * 4096.0;
}

const FKorvathCourseSurface& SharedSurface(const benchmark::State& State)
{
    static std::unique_ptr<FKorvathCourseSurface> Surfaces[3];
    std::unique_ptr<FKorvathCourseSurface>& Surface = Surfaces[State.range(0)];
    if (!Surface)
    {
        Surface = std::make_unique<FKorvathCourseSurface>();
        BuildCourseSurface(*Surface, LayoutOf(State));
    }
    return *Surface;
}

template <typename T> double CapacityBytes(const std::vector<T>& List)
{
    return static_cast<double>(List.capacity() * sizeof(T));
}

// Bytes a built surface holds: its triangle lists, its index and its adjacency index.
double HeldBytes(const FKorvathCourseSurface& Surface)
{
    double Bytes = CapacityBytes(Surface.TopTriangles) + CapacityBytes(Surface.SideTriangles) +
                   static_cast<double>(GetCourseSurfaceMemoryBytes(Surface));
    if (Surface.TriangleIndex)
    {
        Bytes += CapacityBytes(Surface.TriangleIndex->Neighbours.Offsets) +
                 CapacityBytes(Surface.TriangleIndex->Neighbours.Rows) + CapacityBytes(Surface.TriangleIndex->Edges);
    }
    return Bytes;
}

// Build time of one surface on every hardware thread (second argument 0) or on one thread (1). Counters: the
// bytes the finished surface holds, and the growth of the process's resident memory over the first build.
void BM_BuildSurface(benchmark::State& State)
{
    const FKorvathCourseLayout& Layout = LayoutOf(State);
    const std::int32_t Threads = State.range(1) == 1 ? 1 : GetCourseBuildThreadCount();
    double Held = 0.0;
    double Resident = 0.0;
    for (auto _ : State)
    {
        const double Before = ResidentBytes();
        auto Surface = std::make_unique<FKorvathCourseSurface>();
        BuildCourseSurface(*Surface, Layout, Threads);
        State.PauseTiming();
        Resident = std::max(Resident, ResidentBytes() - Before);
        Held = HeldBytes(*Surface);
        Surface.reset();
        State.ResumeTiming();
    }
    State.counters["HeldMB"] = Held / 1e6;
    State.counters["ResidentGrowthMB"] = Resident / 1e6;
    State.counters["Threads"] = Threads;
}
BENCHMARK(BM_BuildSurface)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

// Ground samples at unrelated points on the road, no cache.
void BM_SampleRandom(benchmark::State& State)
{
    const FKorvathCourseSurface& Surface = SharedSurface(State);
    const FKorvathCourseLayout& Layout = *Surface.Layout;
    std::vector<FKorvathCourseVector> Points = DrivingPath(Layout);
    std::shuffle(Points.begin(), Points.end(), std::mt19937_64(3));
    std::size_t I = 0;
    for (auto _ : State)
    {
        const FKorvathCourseVector& P = Points[I];
        benchmark::DoNotOptimize(SampleCourseSurface(Surface, P.X, P.Y, P.Z));
        I = (I + 1) % Points.size();
    }
}
BENCHMARK(BM_SampleRandom)->DenseRange(0, 2)->Unit(benchmark::kNanosecond)->Repetitions(3)->ReportAggregatesOnly(true);

// One wheel's stream of samples along the road (2.5 mm apart) with its cache.
void BM_SampleCoherent(benchmark::State& State)
{
    const FKorvathCourseSurface& Surface = SharedSurface(State);
    const FKorvathCourseLayout& Layout = *Surface.Layout;
    std::vector<FKorvathCourseVector> Points;
    for (double Along = 0.0; Along < 300.0; Along += 0.0025)
    {
        const FKorvathCenterlineFrame Frame = GetCenterlineFrame(Layout, 0, Along);
        Points.push_back({Frame.X - 0.8 * Frame.Tangent.Y, Frame.Y + 0.8 * Frame.Tangent.X, Frame.Z + 0.8});
    }
    FKorvathSurfaceSampleCache Cache;
    std::size_t I = 0;
    for (auto _ : State)
    {
        const FKorvathCourseVector& P = Points[I];
        benchmark::DoNotOptimize(SampleCourseSurface(Surface, P.X, P.Y, P.Z, nullptr, &Cache));
        // A compare, not a modulo: a 64-bit division on the loop's index would cost as much as a tenth of a sample.
        I = I + 1 == Points.size() ? 0 : I + 1;
    }
}
BENCHMARK(BM_SampleCoherent)
    ->DenseRange(0, 2)
    ->Unit(benchmark::kNanosecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// The triangles under one wheel's footprint (0.35 m x 0.3 m, 1 m of height around the road), the wheel moving
// 0.05 m per query (one physics step at 10 m/s); range(1) = 97 jumps far along the road each time instead.
void BM_WheelFootprintTriangles(benchmark::State& State)
{
    const FKorvathCourseSurface& Surface = SharedSurface(State);
    const std::size_t Step = static_cast<std::size_t>(State.range(1));
    std::vector<FKorvathCourseVector> Points = DrivingPath(*Surface.Layout);
    std::vector<FKorvathTriangleCandidate> Found;
    std::size_t I = 0;
    std::size_t Total = 0;
    for (auto _ : State)
    {
        const FKorvathCourseVector& P = Points[I];
        QueryCourseTrianglesInBox(Surface, P.X - 0.175, P.Y - 0.15, P.X + 0.175, P.Y + 0.15, P.Z - 1.5, P.Z - 0.5,
                                  Found);
        Total += Found.size();
        I = (I + Step) % Points.size();
    }
    State.counters["Triangles"] = benchmark::Counter(static_cast<double>(Total), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WheelFootprintTriangles)->ArgsProduct({{0, 1, 2}, {1, 97}})->Unit(benchmark::kNanosecond);

// The conservative ground height over a wheel-sized box, moving as above.
void BM_WheelFootprintMaxHeight(benchmark::State& State)
{
    const FKorvathCourseSurface& Surface = SharedSurface(State);
    const std::size_t Step = static_cast<std::size_t>(State.range(1));
    std::vector<FKorvathCourseVector> Points = DrivingPath(*Surface.Layout);
    std::size_t I = 0;
    for (auto _ : State)
    {
        const FKorvathCourseVector& P = Points[I];
        benchmark::DoNotOptimize(
            GetMaxSurfaceHeightInBox(Surface, P.X - 0.175, P.Y - 0.15, P.X + 0.175, P.Y + 0.15, P.Z));
        I = (I + Step) % Points.size();
    }
}
BENCHMARK(BM_WheelFootprintMaxHeight)->ArgsProduct({{0, 1, 2}, {1, 97}})->Unit(benchmark::kNanosecond);
} // namespace
