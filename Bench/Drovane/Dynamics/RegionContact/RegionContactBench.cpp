// Cost of a wheel's course regions while it rolls along the exhibition road at walking pace (1.86 m/s, one call
// per 1/800 s): the whole per-wheel dispatch, and the crease region's refresh with its neighbour pairs alone. The
// footprint's tile range changes many times a second there, so each pass binds, pairs and indexes regions about as
// often as a driven vehicle's wheel does.
#include "Drovane/Course/KorvathCenterlineFrame.h"
#include "Drovane/Course/KorvathCourseLayout.h"
#include "Drovane/Course/KorvathCourseSurface.h"
#include "Drovane/Course/KorvathSurfaceQueries.h"
#include "Drovane/Dynamics/ContactDispatch/KorvathWheelContactDispatch.h"
#include "Drovane/Dynamics/RegionContact/KorvathRegionContactContext.h"
#include "Drovane/Dynamics/RegionContact/KorvathRegionGeometry.h"
#include "Drovane/Dynamics/RegionContact/KorvathRegionMeshIndex.h"
#include "Drovane/Dynamics/WheelContact/KorvathWheelContactResult.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr double Radius = 0.435;    // m
constexpr double Width = 0.265;     // m
constexpr double Sideways = 0.8;    // m, right of the centre line
constexpr double Step = 1.86 / 800; // m between calls
constexpr double PathLength = 60.0; // m of road per pass

const FKorvathCourseSurface& Exhibition()
{
    static const FKorvathCourseSurface* Surface = []
    {
        auto* Built = new FKorvathCourseSurface();
        BuildCourseSurface(*Built, GetExhibitionLayout());
        return Built;
    }();
    return *Surface;
}

struct FWheelPose
{
    FKorvathCourseVector Center;
    FKorvathCourseVector Axis;
};

// The wheel pressed 2 cm into the road at every call of one pass.
const std::vector<FWheelPose>& RoadPoses()
{
    static const std::vector<FWheelPose> Poses = []
    {
        std::vector<FWheelPose> Built;
        for (double Along = 0.0; Along < PathLength; Along += Step)
        {
            const FKorvathCenterlineFrame Frame = GetExhibitionCenterlineFrame(0, Along);
            FWheelPose Pose;
            Pose.Axis = {-Frame.Tangent.Y, Frame.Tangent.X, 0.0};
            const double X = Frame.X - Sideways * Pose.Axis.X;
            const double Y = Frame.Y - Sideways * Pose.Axis.Y;
            const double Ground = SampleCourseSurface(Exhibition(), X, Y, Frame.Z + 1.0).Height;
            Pose.Center = {X, Y, Ground + Radius - 0.02};
            Built.push_back(Pose);
        }
        return Built;
    }();
    return Poses;
}

void BM_RegionWalkDispatch(benchmark::State& State)
{
    const std::vector<FWheelPose>& Poses = RoadPoses();
    FKorvathRegionContactContext Context;
    FKorvathWheelContactResult Result;
    std::size_t Index = 0;
    for (auto _ : State)
    {
        const FWheelPose& Pose = Poses[Index];
        benchmark::DoNotOptimize(
            SolveWheelContact(Context, Result, &Exhibition(), Pose.Center, Pose.Axis, Radius, Width, {}, nullptr));
        Index = Index + 1 == Poses.size() ? 0 : Index + 1;
    }
    State.counters["new_regions"] = benchmark::Counter(static_cast<double>(Context.PairRebuilds));
    State.counters["edge_indexes"] = benchmark::Counter(static_cast<double>(Context.EdgeIndexBuilds));
}

// The crease region brought to the footprint's tiles and paired as the dispatch does, without any solve.
void BM_RegionWalkRefreshAndPairs(benchmark::State& State)
{
    const std::vector<FWheelPose>& Poses = RoadPoses();
    FKorvathRegionContactContext Context;
    RebindRegionContext(Context, &Exhibition());
    std::size_t Index = 0;
    for (auto _ : State)
    {
        const FWheelPose& Pose = Poses[Index];
        FKorvathMeshCellRange Footprint;
        FootprintCellRange(Footprint, Pose.Center, Pose.Axis, Radius, Width);
        const FKorvathMeshCellRange Tiles = TileRangeOf(Footprint, Footprint);
        if (RefreshRegionCache(Context, &Exhibition(), Tiles))
        {
            BuildTriangleNeighbourPairs(Context.Crease.Region.Triangles, Context.Crease.CreasePairs,
                                        &Context.MeshIndex);
            ++Context.PairRebuilds;
        }
        Index = Index + 1 == Poses.size() ? 0 : Index + 1;
    }
    State.counters["new_regions"] = benchmark::Counter(static_cast<double>(Context.PairRebuilds));
}
} // namespace

BENCHMARK(BM_RegionWalkDispatch)->Unit(benchmark::kMicrosecond);
// Nearly one pass of the road in a fixed number of calls, so that instruction counts of two builds compare.
BENCHMARK(BM_RegionWalkDispatch)
    ->Name("BM_RegionWalkDispatchOnePass")
    ->Iterations(25000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RegionWalkRefreshAndPairs)->Unit(benchmark::kMicrosecond);
