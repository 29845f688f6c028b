// Cost of one wheel's mesh contact against the exhibition course's triangles: rolling along the road with the
// prepared set warm, rolling over tile-aligned regions that are gathered anew as the footprint crosses tile lines,
// and jumping to a new place each call so that every call rebuilds. Allocations per call are counted through the
// replaced global operator new.
#include "Drovane/Course/KorvathCenterlineFrame.h"
#include "Drovane/Course/KorvathCourseLayout.h"
#include "Drovane/Course/KorvathCourseSurface.h"
#include "Drovane/Course/KorvathSurfaceQueries.h"
#include "Drovane/Dynamics/MeshContact/KorvathMeshContact.h"
#include "Drovane/Dynamics/MeshContact/KorvathMeshContactCache.h"
#include "Drovane/Dynamics/RegionContact/KorvathContactRegion.h"
#include "Drovane/Dynamics/RegionContact/KorvathRegionGeometry.h"
#include "Drovane/Dynamics/WheelContact/KorvathPatchQuadrature.h"
#include "Drovane/Dynamics/WheelContact/KorvathPhysicsSurfaceSample.h"
#include "Drovane/Dynamics/WheelContact/KorvathTyreProfileTable.h"
#include "Drovane/Dynamics/WheelContact/KorvathWheelShape.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

namespace
{
std::atomic<std::uint64_t> Allocations{0};
} // namespace

// The replacement pair allocates with malloc and frees with free; the compiler cannot see that both sides are
// replaced and would warn at every inlined delete.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t Size)
{
    Allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* Block = std::malloc(Size == 0 ? 1 : Size))
    {
        return Block;
    }
    throw std::bad_alloc();
}

void operator delete(void* Block) noexcept
{
    std::free(Block);
}

void operator delete(void* Block, std::size_t) noexcept
{
    std::free(Block);
}

namespace
{
constexpr double Radius = 0.435;
constexpr double Width = 0.265;
constexpr double Cell = 0.04;

const FKorvathCourseSurface& Course()
{
    static const FKorvathCourseSurface* Surface = []
    {
        auto* Built = new FKorvathCourseSurface;
        BuildExhibitionCourseSurface(*Built);
        return Built;
    }();
    return *Surface;
}

// One wheel pose on the road with the course triangles around it, converted as the region cache converts them.
struct FWheelPlace
{
    FKorvathCourseVector Center;
    FKorvathCourseVector Axis;
    std::vector<FKorvathContactTriangle> Triangles;
    std::uint64_t TrianglesStamp = NewContactTrianglesStamp(); // names Triangles, as a region names its own
};

std::vector<FKorvathContactTriangle> Gather(double MinX, double MinY, double MaxX, double MaxY)
{
    std::vector<FKorvathTriangleCandidate> Candidates;
    QueryCourseTrianglesInBox(Course(), MinX, MinY, MaxX, MaxY, -1e100, 1e100, Candidates);
    std::vector<FKorvathContactTriangle> Triangles;
    for (const FKorvathTriangleCandidate& Candidate : Candidates)
    {
        Triangles.push_back(MakeCourseContactTriangle(Candidate));
    }
    return Triangles;
}

// A right-hand wheel 0.8 m off the centre line, Along metres round the loop, pressed 2 cm into the road.
FWheelPlace PlaceAt(double Along, double RegionMargin)
{
    const FKorvathCenterlineFrame Frame = GetCenterlineFrame(GetExhibitionLayout(), 0, Along);
    FWheelPlace Place;
    Place.Axis = {-Frame.Tangent.Y, Frame.Tangent.X, 0.0};
    const double X = Frame.X + 0.8 * Place.Axis.X;
    const double Y = Frame.Y + 0.8 * Place.Axis.Y;
    const FKorvathSurfaceSample Ground = SampleCourseSurface(Course(), X, Y, Frame.Z + 1.0);
    Place.Center = {X, Y, Ground.Height + Radius - 0.02};
    const FKorvathWheelShape Shape = MakeWheelShape(Place.Center, Place.Axis, Radius, Width);
    const double Hx = TyreSupportExtent(Shape, Shape.Axis.X) + RegionMargin;
    const double Hy = TyreSupportExtent(Shape, Shape.Axis.Y) + RegionMargin;
    Place.Triangles = Gather(X - Hx, Y - Hy, X + Hx, Y + Hy);
    return Place;
}

FKorvathSurfaceSample FlatBase()
{
    FKorvathSurfaceSample Base = MakePhysicsSurfaceSample();
    Base.Height = 0.0;
    return Base;
}

void Solve(FKorvathWheelContactResult& Result, const FWheelPlace& Place, const FKorvathCourseVector& Center,
           FKorvathMeshContactCache& Cache, FKorvathMeshContactCounters& Counters)
{
    FKorvathCourseVector Axis = Place.Axis;
    SolveWheelMeshContact(Result, Center, Axis, Radius, Width, FlatBase(), Place.Triangles, Cell, &Cache, &Counters,
                          nullptr, nullptr, Place.TrianglesStamp);
}

void Report(benchmark::State& State, std::uint64_t AllocationsBefore, const FKorvathMeshContactCounters& Counters)
{
    const double Calls = static_cast<double>(State.iterations());
    State.counters["allocs_per_call"] =
        static_cast<double>(Allocations.load(std::memory_order_relaxed) - AllocationsBefore) / Calls;
    State.counters["rebuilds_per_call"] = static_cast<double>(Counters.Misses) / Calls;
    State.counters["exact_per_call"] = static_cast<double>(Counters.ExactCalls) / Calls;
    State.counters["columns_per_call"] = static_cast<double>(Counters.ActiveLineNodes) / Calls;
    State.counters["triangles"] = static_cast<double>(Counters.TerrainFacets) / Calls;
    State.counters["planned"] = static_cast<double>(Counters.PlannedNodes) / Calls;
}

// Rolling at about 10 m/s: 7 mm per call over triangles gathered once for a region 0.4 m beyond the footprint,
// like the region cache keeps them; the prepared set is rebuilt only when the footprint moves into new cells.
void BM_MeshContactRolling(benchmark::State& State)
{
    GetTyreProfileTable();
    UseAvxQuadrature();
    const double Start = static_cast<double>(State.range(0));
    const FWheelPlace Place = PlaceAt(Start + 0.25, 0.4);
    const FWheelPlace End = PlaceAt(Start + 1.0, 0.0);
    FKorvathMeshContactCache Cache;
    FKorvathMeshContactCounters Counters;
    FKorvathWheelContactResult Result;
    const FKorvathCourseVector Step = (End.Center - Place.Center) * (1.0 / 72.0);
    for (int Warm = 0; Warm < 144; ++Warm)
    {
        Solve(Result, Place, Place.Center + Step * static_cast<double>(Warm % 72), Cache, Counters);
    }
    Counters = {};
    const std::uint64_t Before = Allocations.load(std::memory_order_relaxed);
    int Index = 0;
    for (auto _ : State)
    {
        Solve(Result, Place, Place.Center + Step * static_cast<double>(Index), Cache, Counters);
        benchmark::DoNotOptimize(Result.Depth);
        Index = Index == 71 ? 0 : Index + 1;
    }
    Report(State, Before, Counters);
}

// Rolling at about 1.9 m/s with four substeps a physics step: 2.3 mm per call over 2.3 m of road, over the
// triangles of a region of the footprint's tiles (with its margin) that is bound anew, under a new stamp, whenever
// an edge of the footprint crosses a tile line, as a wheel's region path does while driving. Arg 0 solves without
// a cell range, as the region path does; arg 1 over the tile range with the region's index stamp, as the crease
// path does.
void BM_MeshContactRegionRolling(benchmark::State& State)
{
    GetTyreProfileTable();
    UseAvxQuadrature();
    const bool bTileRange = State.range(0) != 0;
    constexpr int Steps = 1000;
    std::vector<FKorvathCourseVector> Centers;
    FKorvathCourseVector Axis;
    for (int K = 0; K < Steps; ++K)
    {
        const FKorvathCenterlineFrame Frame = GetCenterlineFrame(GetExhibitionLayout(), 0, 20.0 + 0.0023 * K);
        Axis = {-Frame.Tangent.Y, Frame.Tangent.X, 0.0};
        const double X = Frame.X + 0.8 * Axis.X;
        const double Y = Frame.Y + 0.8 * Axis.Y;
        const FKorvathSurfaceSample Ground = SampleCourseSurface(Course(), X, Y, Frame.Z + 1.0);
        Centers.push_back({X, Y, Ground.Height + Radius - 0.02});
    }
    FKorvathContactRegion Region;
    FKorvathMeshContactCache Cache;
    FKorvathMeshContactCounters Counters;
    FKorvathWheelContactResult Result;
    const auto Call = [&](const FKorvathCourseVector& Center)
    {
        FKorvathMeshCellRange Footprint;
        FootprintCellRange(Footprint, Center, Axis, Radius, Width);
        const FKorvathMeshCellRange Tiles = TileRangeOf(Footprint, Footprint);
        BindRegion(Region, &Course(), Tiles);
        FKorvathCourseVector UnitAxis = Axis;
        SolveWheelMeshContact(Result, Center, UnitAxis, Radius, Width, FlatBase(), Region.Triangles, Cell, &Cache,
                              &Counters, bTileRange ? &Tiles : nullptr, bTileRange ? GetIndexStamp(Region) : nullptr,
                              Region.TrianglesStamp);
    };
    for (const FKorvathCourseVector& Center : Centers)
    {
        Call(Center);
    }
    Counters = {};
    const std::uint64_t Before = Allocations.load(std::memory_order_relaxed);
    int Index = 0;
    for (auto _ : State)
    {
        Call(Centers[static_cast<std::size_t>(Index)]);
        benchmark::DoNotOptimize(Result.Depth);
        Index = Index + 1 == Steps ? 0 : Index + 1;
    }
    Report(State, Before, Counters);
}

// The same wheel standing: every call reuses the prepared set.
void BM_MeshContactStanding(benchmark::State& State)
{
    GetTyreProfileTable();
    UseAvxQuadrature();
    const FWheelPlace Place = PlaceAt(static_cast<double>(State.range(0)), 0.16);
    FKorvathMeshContactCache Cache;
    FKorvathMeshContactCounters Counters;
    FKorvathWheelContactResult Result;
    Solve(Result, Place, Place.Center, Cache, Counters);
    Counters = {};
    const std::uint64_t Before = Allocations.load(std::memory_order_relaxed);
    for (auto _ : State)
    {
        Solve(Result, Place, Place.Center, Cache, Counters);
        benchmark::DoNotOptimize(Result.Depth);
    }
    Report(State, Before, Counters);
}

// A jump to a new place every call: 64 places round the loop, more than the history holds, so every call
// rebuilds its prepared set from the triangles.
void BM_MeshContactJump(benchmark::State& State)
{
    GetTyreProfileTable();
    UseAvxQuadrature();
    std::vector<FWheelPlace> Places;
    for (int K = 0; K < 64; ++K)
    {
        Places.push_back(PlaceAt(7.3 * K, 0.16));
    }
    FKorvathMeshContactCache Cache;
    FKorvathMeshContactCounters Counters;
    FKorvathWheelContactResult Result;
    for (int Round = 0; Round < 8; ++Round)
    {
        for (const FWheelPlace& Place : Places)
        {
            Solve(Result, Place, Place.Center, Cache, Counters);
        }
    }
    Counters = {};
    const std::uint64_t Before = Allocations.load(std::memory_order_relaxed);
    std::size_t Index = 0;
    for (auto _ : State)
    {
        const FWheelPlace& Place = Places[Index];
        Solve(Result, Place, Place.Center, Cache, Counters);
        benchmark::DoNotOptimize(Result.Depth);
        Index = Index + 1 == Places.size() ? 0 : Index + 1;
    }
    Report(State, Before, Counters);
}
} // namespace

BENCHMARK(BM_MeshContactRolling)->Arg(20)->Arg(150)->Arg(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeshContactRegionRolling)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeshContactStanding)->Arg(20)->Arg(150)->Arg(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeshContactJump)->Unit(benchmark::kMicrosecond);
