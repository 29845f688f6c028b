/*
 * Checks how SolveWheelContact chooses between the crease path and the region path for a wheel on
 * the basic course, by reading the counters it leaves in the context. The fixture keeps one
 * context and one result for a whole test, so its solves can reuse regions, crease tests and
 * triangle sets from earlier calls. Two tests solve the same pose again in a new context and
 * require exactly equal numbers, so that reuse may not change an answer. The counters add up over
 * a test, which makes the expected values depend on the order of the solves.
 */
#include "Drovane/Dynamics/ContactDispatch/KorvathWheelContactDispatch.h"

#include "Drovane/Dynamics/MeshContactTestSupport.h"
#include "Drovane/Dynamics/RegionTestSupport.h"

#include "Drovane/Dynamics/RegionContact/KorvathBoundRegionContact.h"
#include "Drovane/Dynamics/RegionContact/KorvathRegionContactContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
using RegionTest::Radius;
using RegionTest::Width;

// GoogleTest constructs a new fixture for each TEST_F, so no test sees regions or counts left by
// another one.
struct FDispatch : testing::Test
{
    const FKorvathCourseSurface& Course = RegionTest::BasicCourse();
    std::unique_ptr<FKorvathRegionContactContext> Context = std::make_unique<FKorvathRegionContactContext>();
    FKorvathMeshContactCounters Sink;
    FKorvathWheelContactResult Result;

    // With Gathered left out the span is empty and the course alone supplies the ground. Result is
    // overwritten by the next call, so a test that needs an earlier one has to copy it first.
    void Solve(const RegionTest::FWheelPose& Pose, std::span<const FKorvathContactTriangle> Gathered = {})
    {
        SolveWheelContact(*Context, Result, &Course, Pose.Center, Pose.Axis, Radius, Width, Gathered, &Sink);
    }
};
} // namespace

TEST_F(FDispatch, FootprintsTakeTheRegionOrTheCreasePathAsTheGroundUnderThemBends)
{
    FKorvathRegionContactContext& C = *Context;
    Solve(RegionTest::PoseAt(RegionTest::FlatAlong));
    EXPECT_EQ(C.NoCreaseCalls, 1u) << "flat road";
    EXPECT_EQ(C.CreaseResults, 0u) << "flat road";
    EXPECT_EQ(C.CreaseTests, 0u) << "a region without crease pairs needs no test";
    EXPECT_NEAR(Result.Depth, 0.02, 0.004) << "flat road";

    Solve(RegionTest::PoseAt(RegionTest::CreaseAlong));
    EXPECT_EQ(C.CreaseResults, 1u) << "over a bend";
    EXPECT_EQ(C.CreaseTests, 1u);
    EXPECT_EQ(C.EdgeIndexBuilds, 1u);
    EXPECT_NEAR(Result.Depth, 0.02, 0.004) << "over a bend";
    // A running total: one rebuild for the flat road's region and one for the region over the
    // bend.
    EXPECT_EQ(C.PairRebuilds, 2u);

    // The same footprint again: the remembered test answers and the edge index is not built again.
    Solve(RegionTest::PoseAt(RegionTest::CreaseAlong));
    EXPECT_EQ(C.CreaseResults, 2u);
    EXPECT_EQ(C.CreaseTestReuses, 1u);
    EXPECT_EQ(C.EdgeIndexBuilds, 1u);
    EXPECT_EQ(C.PairRebuilds, 2u);
    EXPECT_EQ(C.Calls, 3u);

    // Back to the flat road: the crease region returns from the history; the region path's still matches.
    Solve(RegionTest::PoseAt(RegionTest::FlatAlong));
    EXPECT_EQ(C.CreaseHistoryHits, 1u);
    // Still 1 after four calls: the two solves over the bend left the region built for the flat
    // road in place, so this return needs no new build.
    EXPECT_EQ(C.BoundRegion.BuildCount, 1u);
    EXPECT_EQ(C.PairRebuilds, 2u) << "a region from the history keeps its pairs";
    EXPECT_EQ(C.NoCreaseCalls, 2u);
    EXPECT_GT(Sink.Calls, 0u);
    EXPECT_GT(Sink.TerrainFacets, 0u);
}

TEST_F(FDispatch, GatheredTrianglesGoToTheRegionPathWithoutTheCreaseRegion)
{
    const RegionTest::FWheelPose Pose = RegionTest::PoseAt(RegionTest::CreaseAlong);
    // A scene box top 3 cm above the road under the wheel.
    static const int Body = 0;
    std::vector<FKorvathContactTriangle> Gathered;
    // The pose sinks the tyre about 2 cm into the road, so its lowest point, Center.Z - Radius,
    // lies 2 cm below the surface. A top 5 cm above that point is therefore 3 cm above the road,
    // and the expected depth is 0.05 rather than 0.02.
    MeshContactTest::AddSquare(Gathered, Pose.Center.X - 0.5, Pose.Center.Y - 0.5, 1.0, Pose.Center.Z - Radius + 0.05,
                               0.3, &Body);
    Solve(Pose, Gathered);
    FKorvathRegionContactContext& C = *Context;
    EXPECT_EQ(C.GatheredCalls, 1u);
    EXPECT_EQ(C.Crease.Region.BuildCount, 0u) << "the crease region is never touched";
    EXPECT_EQ(C.CreaseTests, 0u);
    EXPECT_TRUE(Result.HasSource);
    EXPECT_NEAR(Result.Depth, 0.05, 0.005) << "the box top, 3 cm above the road, decides";
    // The combined list is the course triangles of the region plus the gathered ones, with none
    // dropped or doubled.
    EXPECT_EQ(C.BoundRegion.Triangles.size() + Gathered.size(), C.CombinedTriangles.size());
    EXPECT_EQ(Sink.SceneFacets, Gathered.size());
}

TEST_F(FDispatch, GatheredTrianglesJoinTheRegionAnewOnlyWhenEitherChanged)
{
    // A scene box top under the wheel, the same again, lifted in place (same count, same storage), the wheel
    // moved on to other course triangles with the box left where it was, and the box brought after it: each call
    // must see what a fresh context sees.
    static const int Body = 0;
    struct FStep
    {
        const char* Name;
        double Along;    // m along the course of the wheel
        double BoxAlong; // m along the course of the box
        double Lift;     // m of the box top above 3 cm below the tyre's lowest point
        // True where the box or the course triangles differ from the previous step's, so that
        // CombinedStamp has to change.
        bool bNewCombination;
    };
    constexpr double Start = RegionTest::FlatAlong;
    const FStep Steps[] = {{"first", Start, Start, 0.0, true},
                           {"the same again", Start, Start, 0.0, false},
                           {"the box lifted in place", Start, Start, 0.01, true},
                           {"the same again", Start, Start, 0.01, false},
                           {"on to as many other course triangles", Start + 2.0, Start, 0.01, true},
                           {"the box brought after it", Start + 2.0, Start + 2.0, 0.01, true},
                           {"the same again", Start + 2.0, Start + 2.0, 0.01, false}};
    FKorvathRegionContactContext& C = *Context;
    std::vector<FKorvathContactTriangle> Gathered;
    // The first step expects a change from this value, so the first combination must carry a stamp
    // other than 0.
    std::uint64_t Stamp = 0;
    for (const FStep& Step : Steps)
    {
        const RegionTest::FWheelPose Pose = RegionTest::PoseAt(Step.Along);
        const RegionTest::FWheelPose Box = RegionTest::PoseAt(Step.BoxAlong);
        Gathered.clear();
        // The top is 3 cm plus Lift above the tyre's lowest point at the box's own pose: about 1
        // cm above the road at Lift 0, and 2 cm at Lift 0.01.
        MeshContactTest::AddSquare(Gathered, Box.Center.X - 0.5, Box.Center.Y - 0.5, 1.0,
                                   Box.Center.Z - Radius + 0.03 + Step.Lift, 0.3, &Body);
        // Copied before the solve, which may refill the region's triangles.
        const std::vector<FKorvathContactTriangle> Before = C.BoundRegion.Triangles;
        Solve(Pose, Gathered);
        // Holds for one step only, where the wheel is 2 m past the box. The region must then have
        // the same triangle count but a different first triangle, otherwise the step would not
        // show that a change is noticed when the sizes agree.
        if (Step.Along != Step.BoxAlong)
        {
            ASSERT_EQ(C.BoundRegion.Triangles.size(), Before.size()) << Step.Name;
            EXPECT_NE(C.BoundRegion.Triangles[0].TriangleIndex, Before[0].TriangleIndex) << Step.Name;
        }
        EXPECT_EQ(C.CombinedStamp != Stamp, Step.bNewCombination) << Step.Name;
        Stamp = C.CombinedStamp;
        FKorvathRegionContactContext Fresh;
        FKorvathWheelContactResult Expected;
        // The fresh context has nothing to reuse, so its answer is the reference. The comparisons
        // below are exact, because joining the same triangles again must not alter even the last
        // bit.
        SolveWheelContact(Fresh, Expected, &Course, Pose.Center, Pose.Axis, Radius, Width, Gathered, nullptr);
        ASSERT_GT(Expected.Depth, 0.0) << Step.Name;
        EXPECT_EQ(Result.Depth, Expected.Depth) << Step.Name;
        EXPECT_EQ(Result.ContactPoint.Z, Expected.ContactPoint.Z) << Step.Name;
        EXPECT_EQ(Result.DepthGradient.Z, Expected.DepthGradient.Z) << Step.Name;
    }
}

TEST_F(FDispatch, ANewCreaseRegionTakesCellsFromTheRegionJustLeftAndMatchesAFreshContext)
{
    // A wheel rolling over the bend in 1 cm steps, its footprint crossing tile lines: every crease set rebuilt
    // with cells from the region just left must be the set a fresh context builds there.
    FKorvathRegionContactContext& C = *Context;
    std::size_t Taken = 0;
    std::size_t Rebuilds = 0;
    // Covers 0 to 0.59 m past the start of the bend pose.
    for (int Step = 0; Step < 60; ++Step)
    {
        const RegionTest::FWheelPose Pose = RegionTest::PoseAt(RegionTest::CreaseAlong + 0.01 * Step);
        const std::uint64_t Stamp = C.Crease.Cache->BuildStamp;
        Solve(Pose);
        // An unchanged stamp means that this step built no new crease set, so there is nothing to
        // compare.
        if (C.Crease.Cache->BuildStamp == Stamp)
        {
            continue;
        }
        ++Rebuilds;
        Taken += C.Crease.Cache->OverlapCellsTaken;
        FKorvathRegionContactContext Fresh;
        FKorvathWheelContactResult Expected;
        SolveWheelContact(Fresh, Expected, &Course, Pose.Center, Pose.Axis, Radius, Width, {}, nullptr);
        const std::string Name = "step " + std::to_string(Step);
        // A first build has no earlier region to take cells from, which makes it an independent
        // reference for the columns.
        EXPECT_EQ(Fresh.Crease.Cache->OverlapCellsTaken, 0u) << Name;
        MeshContactTest::ExpectSameColumns(*C.Crease.Cache, *Fresh.Crease.Cache, Name);
        EXPECT_EQ(Result.Depth, Expected.Depth) << Name;
        EXPECT_EQ(Result.DepthGradient, Expected.DepthGradient) << Name;
    }
    // The first build has no predecessor, so at least a second one is needed before any cells can
    // be taken over. Together with the check on Taken this keeps the test from passing without
    // exercising the reuse.
    EXPECT_GE(Rebuilds, 2u);
    EXPECT_GT(Taken, 0u);
}

TEST_F(FDispatch, AFailedEdgeIndexSendsTheRegionStraightToTheRegionPath)
{
    FKorvathRegionContactContext& C = *Context;
    const RegionTest::FWheelPose Pose = RegionTest::PoseAt(RegionTest::CreaseAlong);
    Solve(Pose);
    ASSERT_EQ(C.CreaseResults, 1u);
    // Set by hand after a successful solve, so the second call meets the same region with only
    // this flag changed.
    C.Crease.bEdgeIndexFailed = true;
    const FKorvathWheelContactResult Crease = Result;
    Solve(Pose);
    EXPECT_EQ(C.CreaseResults, 1u);
    // The count is the one from the first solve. With no reuse counted either, the flag must be
    // honoured before the remembered test is looked up.
    EXPECT_EQ(C.CreaseTests, 1u) << "no crease test once the edge index failed";
    EXPECT_EQ(C.CreaseTestReuses, 0u);
    EXPECT_EQ(C.NoCreaseCalls, 1u);
    EXPECT_NEAR(Result.Depth, Crease.Depth, 2e-3) << "both paths see the same road";
}

TEST_F(FDispatch, AWheelOutsideTheCellRangeGivesTheDefaultResult)
{
    const double Nan = std::numeric_limits<double>::quiet_NaN();
    const double Inf = std::numeric_limits<double>::infinity();
    struct FCase
    {
        const char* Name;
        FKorvathCourseVector Center;
        FKorvathCourseVector Axis;
    };
    const FCase Cases[] = {
        {"NaN centre", {Nan, 0.0, 0.4}, {0.0, 1.0, 0.0}},
        {"infinite centre", {0.0, -Inf, 0.4}, {0.0, 1.0, 0.0}},
        {"NaN axis", {0.0, 0.0, 0.4}, {0.0, Nan, 0.0}},
        {"beyond the cell range", {1e12, 0.0, 0.4}, {0.0, 1.0, 0.0}},
    };
    for (const FCase& Case : Cases)
    {
        // A nonzero depth is planted before each case, so a call that returned early without
        // resetting Result would fail.
        Result.Depth = 1.0;
        SolveWheelContact(*Context, Result, &Course, Case.Center, Case.Axis, Radius, Width, {}, &Sink);
        EXPECT_EQ(Result.Depth, 0.0) << Case.Name;
        EXPECT_TRUE(Result.Patches.empty()) << Case.Name;
    }
    // Both counts are unsigned, so a sum of 0 means that neither region was built for any of the
    // cases.
    EXPECT_EQ(Context->Crease.Region.BuildCount + Context->BoundRegion.BuildCount, 0u);
}
