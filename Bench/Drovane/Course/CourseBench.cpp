// Costs of the course model: building the centreline loops and the triangle surfaces, projecting a driving vehicle
// onto the road, and the ground queries of the wheel contact, with a plain median-split tree's vertical rays as the
// yardstick for the point samples.
#include "Drovane/Course/KorvathCenterline.h"
#include "Drovane/Course/KorvathCenterlineFrame.h"
#include "Drovane/Course/KorvathCourseParallel.h"
#include "Drovane/Course/KorvathCourseSurface.h"
#include "Drovane/Course/KorvathCourseSurfaceIndex.h"
#include "Drovane/Course/KorvathSurfaceQueries.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <limits>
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

// Points along the road, Spacing (m) apart, 0.8 m off the centre line and Rise (m) above it.
std::vector<FKorvathCourseVector> RoadPoints(const FKorvathCourseLayout& Layout, double Spacing, double Rise)
{
    std::vector<FKorvathCourseVector> Points;
    for (double Along = 0.0; Along < 300.0; Along += Spacing)
    {
        const FKorvathCenterlineFrame Frame = GetCenterlineFrame(Layout, 0, Along);
        Points.push_back({Frame.X - 0.8 * Frame.Tangent.Y, Frame.Y + 0.8 * Frame.Tangent.X, Frame.Z + Rise});
    }
    return Points;
}

// 0.05 m apart (one 200 Hz physics step at 10 m/s), at the height of a vehicle's pivot.
std::vector<FKorvathCourseVector> DrivingPath(const FKorvathCourseLayout& Layout)
{
    return RoadPoints(Layout, 0.05, 0.96);
}

// One wheel's stream, 2.5 mm apart (one 200 Hz step at 0.5 m/s, or a substep at 2 m/s).
std::vector<FKorvathCourseVector> WheelStream(const FKorvathCourseLayout& Layout)
{
    return RoadPoints(Layout, 0.0025, 0.8);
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
    const std::vector<FKorvathCourseVector> Points = WheelStream(*Surface.Layout);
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
// The yardstick the ground samples are held against: a plain binary tree over the top triangles (axis-aligned
// boxes, split at the median of the centres along the widest axis, up to four triangles a leaf), asked for the
// highest triangle under a point by a vertical ray, with no cache and no grid.
class FMedianSplitTree
{
public:
    explicit FMedianSplitTree(const std::vector<FKorvathCourseTriangle>& InTriangles) : Triangles(InTriangles)
    {
        Order.resize(Triangles.size());
        for (std::size_t I = 0; I < Order.size(); ++I)
        {
            Order[I] = static_cast<std::int32_t>(I);
        }
        if (!Order.empty())
        {
            Nodes.resize(1);
            Build(0, 0, static_cast<std::int32_t>(Order.size()));
        }
    }

    // Height of the highest triangle whose plan holds (X, Y) at or below Z; -inf when there is none.
    double CastDown(double X, double Y, double Z) const
    {
        double Best = -std::numeric_limits<double>::infinity();
        std::int32_t Stack[64];
        std::int32_t Depth = 0;
        if (!Nodes.empty())
        {
            Stack[Depth++] = 0;
        }
        while (Depth > 0)
        {
            const FNode& Node = Nodes[static_cast<std::size_t>(Stack[--Depth])];
            if (X < Node.Min.X || X > Node.Max.X || Y < Node.Min.Y || Y > Node.Max.Y || Node.Min.Z > Z ||
                Node.Max.Z < Best)
            {
                continue;
            }
            if (Node.Count == 0)
            {
                Stack[Depth++] = Node.First;
                Stack[Depth++] = Node.First + 1;
                continue;
            }
            for (std::int32_t I = Node.First; I < Node.First + Node.Count; ++I)
            {
                const FKorvathCourseTriangle& T =
                    Triangles[static_cast<std::size_t>(Order[static_cast<std::size_t>(I)])];
                const double D = (T.V1.X - T.V0.X) * (T.V2.Y - T.V0.Y) - (T.V2.X - T.V0.X) * (T.V1.Y - T.V0.Y);
                if (D == 0.0)
                {
                    continue;
                }
                const double U = ((X - T.V0.X) * (T.V2.Y - T.V0.Y) - (T.V2.X - T.V0.X) * (Y - T.V0.Y)) / D;
                const double V = ((T.V1.X - T.V0.X) * (Y - T.V0.Y) - (X - T.V0.X) * (T.V1.Y - T.V0.Y)) / D;
                if (U < 0.0 || V < 0.0 || U + V > 1.0)
                {
                    continue;
                }
                const double H = T.V0.Z + U * (T.V1.Z - T.V0.Z) + V * (T.V2.Z - T.V0.Z);
                if (H <= Z && H > Best)
                {
                    Best = H;
                }
            }
        }
        return Best;
    }

private:
    struct FNode
    {
        FKorvathCourseVector Min; // m
        FKorvathCourseVector Max; // m
        std::int32_t First = 0;   // first child (the second follows it), or first entry of Order for a leaf
        std::int32_t Count = 0;   // triangles of a leaf; 0 for an inner node
    };

    const std::vector<FKorvathCourseTriangle>& Triangles;
    std::vector<std::int32_t> Order;
    std::vector<FNode> Nodes;

    FKorvathCourseVector Centre(std::int32_t Triangle) const
    {
        const FKorvathCourseTriangle& T = Triangles[static_cast<std::size_t>(Triangle)];
        return (T.V0 + T.V1 + T.V2) * (1.0 / 3.0);
    }

    void Build(std::size_t Index, std::int32_t Begin, std::int32_t End)
    {
        FKorvathCourseVector Min{1e300, 1e300, 1e300};
        FKorvathCourseVector Max{-1e300, -1e300, -1e300};
        FKorvathCourseVector CentreMin = Min;
        FKorvathCourseVector CentreMax = Max;
        for (std::int32_t I = Begin; I < End; ++I)
        {
            const std::int32_t Triangle = Order[static_cast<std::size_t>(I)];
            const FKorvathCourseTriangle& T = Triangles[static_cast<std::size_t>(Triangle)];
            for (const FKorvathCourseVector& P : {T.V0, T.V1, T.V2})
            {
                Min = {std::min(Min.X, P.X), std::min(Min.Y, P.Y), std::min(Min.Z, P.Z)};
                Max = {std::max(Max.X, P.X), std::max(Max.Y, P.Y), std::max(Max.Z, P.Z)};
            }
            const FKorvathCourseVector C = Centre(Triangle);
            CentreMin = {std::min(CentreMin.X, C.X), std::min(CentreMin.Y, C.Y), std::min(CentreMin.Z, C.Z)};
            CentreMax = {std::max(CentreMax.X, C.X), std::max(CentreMax.Y, C.Y), std::max(CentreMax.Z, C.Z)};
        }
        Nodes[Index].Min = Min;
        Nodes[Index].Max = Max;
        if (End - Begin <= 4)
        {
            Nodes[Index].First = Begin;
            Nodes[Index].Count = End - Begin;
            return;
        }
        const FKorvathCourseVector Extent = CentreMax - CentreMin;
        const int Axis = Extent.X >= Extent.Y && Extent.X >= Extent.Z ? 0 : (Extent.Y >= Extent.Z ? 1 : 2);
        const auto Along = [this, Axis](std::int32_t A, std::int32_t B)
        {
            const FKorvathCourseVector Ca = Centre(A);
            const FKorvathCourseVector Cb = Centre(B);
            return Axis == 0 ? Ca.X < Cb.X : (Axis == 1 ? Ca.Y < Cb.Y : Ca.Z < Cb.Z);
        };
        const std::int32_t Middle = Begin + (End - Begin) / 2;
        std::nth_element(Order.begin() + Begin, Order.begin() + Middle, Order.begin() + End, Along);
        // Both children go in side by side before either is built.
        const std::size_t Children = Nodes.size();
        Nodes.resize(Children + 2);
        Nodes[Index].First = static_cast<std::int32_t>(Children);
        Build(Children, Begin, Middle);
        Build(Children + 1, Middle, End);
    }
};

const FMedianSplitTree& SharedMedianSplitTree(const benchmark::State& State)
{
    static std::unique_ptr<FMedianSplitTree> Trees[3];
    std::unique_ptr<FMedianSplitTree>& Tree = Trees[State.range(0)];
    if (!Tree)
    {
        Tree = std::make_unique<FMedianSplitTree>(SharedSurface(State).TopTriangles);
    }
    return *Tree;
}

// The yardstick's vertical rays at Points in turn; counter: the share of rays that found ground.
void CastMedianSplitRays(benchmark::State& State, const std::vector<FKorvathCourseVector>& Points)
{
    const FMedianSplitTree& Tree = SharedMedianSplitTree(State);
    std::size_t I = 0;
    std::size_t Hits = 0;
    for (auto _ : State)
    {
        const FKorvathCourseVector& P = Points[I];
        const double Height = Tree.CastDown(P.X, P.Y, P.Z);
        benchmark::DoNotOptimize(Height);
        Hits += Height > -std::numeric_limits<double>::infinity() ? 1 : 0;
        I = I + 1 == Points.size() ? 0 : I + 1;
    }
    State.counters["Hits"] = benchmark::Counter(static_cast<double>(Hits), benchmark::Counter::kAvgIterations);
}

// At the random sample's points, then along the coherent sample's stream.
void BM_MedianSplitRayRandom(benchmark::State& State)
{
    std::vector<FKorvathCourseVector> Points = DrivingPath(*SharedSurface(State).Layout);
    std::shuffle(Points.begin(), Points.end(), std::mt19937_64(3));
    CastMedianSplitRays(State, Points);
}
BENCHMARK(BM_MedianSplitRayRandom)
    ->DenseRange(0, 2)
    ->Unit(benchmark::kNanosecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

void BM_MedianSplitRayCoherent(benchmark::State& State)
{
    CastMedianSplitRays(State, WheelStream(*SharedSurface(State).Layout));
}
BENCHMARK(BM_MedianSplitRayCoherent)
    ->DenseRange(0, 2)
    ->Unit(benchmark::kNanosecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
} // namespace
