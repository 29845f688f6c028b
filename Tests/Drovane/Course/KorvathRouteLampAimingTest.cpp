/*
 * Checks the lighting of the courses from single formulas up to the aiming solver. A lamp and a
 * road sample give a lux value, a utility function scores lux, and a summary condenses the values
 * of many samples into area-weighted figures. Occluder sets hold triangles under a tree and answer
 * whether a segment between two points is clear; the helpers here add triangles first and build
 * the tree once after the last one. The tree's answers are compared with a plain loop over the
 * triangles. The last test runs the solver on lamps too far from the road to light it.
 */
#include "Drovane/Course/KorvathRouteLampAiming.h"
#include "Drovane/Course/KorvathCenterline.h"
#include "Drovane/Course/KorvathFeatureHeight.h"
#include "Drovane/Course/KorvathIlluminationSummary.h"
#include "Drovane/Course/KorvathOccluderSet.h"

#include "CourseSurfaceFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace
{
FKorvathLightingSample MakeSample(double X, double Y, double Z, double Area = 1.0, std::int32_t Section = 0)
{
    // Fields not set here keep their defaults. The normal is one of them, and the cases below
    // count on it facing up, towards a lamp overhead.
    FKorvathLightingSample Sample;
    Sample.X = X;
    Sample.Y = Y;
    Sample.Z = Z;
    Sample.AreaWeight = Area;
    Sample.Section = Section;
    return Sample;
}

// A lamp 10 m above the origin pointing straight down, cones 45/30, range 60.
FKorvathRouteLamp MakeDownLamp()
{
    FKorvathRouteLamp Lamp;
    Lamp.Light = {0, 0, 10};
    Lamp.Aim = {0, 0, 0};
    Lamp.Intensity = 10000.0;
    return Lamp;
}

void AddTriangle(FKorvathOccluderSet& Set, const FKorvathCourseVector& A, const FKorvathCourseVector& B,
                 const FKorvathCourseVector& C)
{
    FKorvathOccluderTriangle& T = Set.Triangles.emplace_back();
    T.V0 = A;
    T.V1 = B;
    T.V2 = C;
    // The bounds and centroid are stored with the corners, so a triangle whose corners are changed
    // later needs both worked out again.
    T.Min = {std::min({A.X, B.X, C.X}), std::min({A.Y, B.Y, C.Y}), std::min({A.Z, B.Z, C.Z})};
    T.Max = {std::max({A.X, B.X, C.X}), std::max({A.Y, B.Y, C.Y}), std::max({A.Z, B.Z, C.Z})};
    T.Centroid = (A + B + C) * (1.0 / 3.0);
}

void BuildTree(FKorvathOccluderSet& Set)
{
    // Order starts as 0, 1, 2 and so on, one entry per triangle, and the subtree call covers that
    // whole range. Triangles added afterwards are in neither Order nor the tree until this runs
    // again.
    Set.Order.clear();
    for (std::size_t I = 0; I < Set.Triangles.size(); ++I)
    {
        Set.Order.push_back(static_cast<std::int32_t>(I));
    }
    BuildOccluderSubtree(Set, 0, static_cast<std::int32_t>(Set.Triangles.size()));
}

// Independent reference: the segment against every triangle by its plane and edge sides.
bool BruteForceVisible(const std::vector<FKorvathOccluderTriangle>& Triangles, const FKorvathCourseVector& From,
                       const FKorvathCourseVector& To)
{
    for (const FKorvathOccluderTriangle& T : Triangles)
    {
        const FKorvathCourseVector N = Cross(T.V1 - T.V0, T.V2 - T.V0);
        // Da and Db are the ends' distances from the plane, scaled by the length of N. A product
        // of zero or more means that both ends are on one side, that an end touches the plane, or
        // that the segment lies in it; none of these blocks.
        const double Da = Dot(From - T.V0, N);
        const double Db = Dot(To - T.V0, N);
        if (Da * Db >= 0.0)
        {
            continue;
        }
        // The signs differ here, so the divisor cannot be zero. Da = 5 and Db = -5 give S = 0.5,
        // the middle of the segment.
        const double S = Da / (Da - Db);
        // Hits this close to either end are ignored, so a surface that a segment starts or ends on
        // does not block it.
        if (S <= 1e-5 || S >= 0.99999)
        {
            continue;
        }
        const FKorvathCourseVector P = From + (To - From) * S;
        // Each value is positive when P lies on the inner side of that edge. N comes from the same
        // vertex order, so the winding of the triangle does not matter, and zero counts as inside,
        // so a hit on an edge blocks.
        const double E0 = Dot(Cross(T.V1 - T.V0, P - T.V0), N);
        const double E1 = Dot(Cross(T.V2 - T.V1, P - T.V1), N);
        const double E2 = Dot(Cross(T.V0 - T.V2, P - T.V2), N);
        if (E0 >= 0.0 && E1 >= 0.0 && E2 >= 0.0)
        {
            return false;
        }
    }
    return true;
}
} // namespace

TEST(RouteLampAiming, UtilityOfLux)
{
    struct FCase
    {
        double Lux;
        double Value;
    };
    // The points fit a gain of 4 per lux up to 20, then 1 per lux up to 60, a level stretch from
    // 120 to 180 and a loss of 0.2 per lux beyond: 280 is 100 over, so 127.2 - 20 = 107.2.
    // Negative lux carries on the first slope, giving -20 for -5.
    const FCase Cases[] = {{0, 0},       {10, 40},     {20, 80},     {40, 100},    {60, 120},
                           {120, 127.2}, {150, 127.2}, {180, 127.2}, {280, 107.2}, {-5, -20}};
    for (const FCase& Case : Cases)
    {
        EXPECT_NEAR(IlluminanceUtility(Case.Lux), Case.Value, 1e-9) << Case.Lux << " lux";
    }
}

TEST(RouteLampAiming, LampIlluminanceAtASample)
{
    const double Degree = std::numbers::pi / 180.0;
    const auto Falloff = [](double D, double Range)
    {
        // The light fades smoothly to zero at the range. At 10 of 60 the factor is still about
        // 0.998, so the on-axis case expects about 99.8 lux.
        const double F = 1.0 - std::pow(D / Range, 4);
        return F * F;
    };
    FKorvathRouteLamp Disabled = MakeDownLamp();
    Disabled.bEnabled = false;
    FKorvathRouteLamp Short = MakeDownLamp();
    // The sample lies 10 below the lamp, just past this range.
    Short.Range = 9.0;
    FKorvathLightingSample FacingDown = MakeSample(0, 0, 0);
    FacingDown.Normal = {0, 0, -1};
    const double Edge = 10.0 * std::tan(37.5 * Degree); // halfway between the cones, by angle
    const double Cos375 = std::cos(37.5 * Degree);
    // The cone edge blends by cosine and not by angle: halfway between 30 and 45 degrees gives
    // about 0.543 and not 0.5. The expected lux uses its square, about 0.295.
    const double Blend = (Cos375 - std::cos(45 * Degree)) / (std::cos(30 * Degree) - std::cos(45 * Degree));
    const double EdgeDistance = std::hypot(10.0, Edge);
    struct FCase
    {
        const char* Name;
        FKorvathRouteLamp Lamp;
        FKorvathLightingSample Sample;
        double Lux;
    };
    // The sample at 11 sits about 47.7 degrees off the axis, just outside the 45 degree cone. The
    // one at 9.995 is only 0.005 from the lamp, where dividing by the squared distance would give
    // hundreds of millions of lux, so zero is expected instead.
    const FCase Cases[] = {
        {"on the axis", MakeDownLamp(), MakeSample(0, 0, 0), 10000.0 * Falloff(10, 60) / 100.0},
        {"inside the inner cone", MakeDownLamp(), MakeSample(3, 0, 0),
         10000.0 * (10 / std::hypot(10, 3)) * Falloff(std::hypot(10, 3), 60) / (100.0 + 9.0)},
        {"between the cones", MakeDownLamp(), MakeSample(Edge, 0, 0),
         10000.0 * Blend * Blend * Cos375 * Falloff(EdgeDistance, 60) / (EdgeDistance * EdgeDistance)},
        {"outside the outer cone", MakeDownLamp(), MakeSample(11, 0, 0), 0.0},
        {"disabled", Disabled, MakeSample(0, 0, 0), 0.0},
        {"beyond the range", Short, MakeSample(0, 0, 0), 0.0},
        {"at the lamp", MakeDownLamp(), MakeSample(0, 0, 9.995), 0.0},
        {"ground facing away", MakeDownLamp(), FacingDown, 0.0},
    };
    for (const FCase& Case : Cases)
    {
        // The tolerance grows with the expected value, and the added 1 keeps it above zero for the
        // dark cases.
        EXPECT_NEAR(ComputeLampIlluminance(Case.Lamp, Case.Sample), Case.Lux, 1e-9 * (1.0 + Case.Lux)) << Case.Name;
    }
}

TEST(RouteLampAiming, SummaryStatistics)
{
    std::vector<FKorvathLightingSample> Samples;
    std::vector<double> Values;
    for (int I = 0; I < 20; ++I)
    {
        // Values 0, 5, ..., 95; even samples in section 2 with area 1, odd ones in section 22 with area 3.
        Samples.push_back(MakeSample(I, 0, 0, I % 2 == 0 ? 1.0 : 3.0, I % 2 == 0 ? 2 : 22));
        Values.push_back(5.0 * I);
    }
    const FKorvathIlluminationSummary S = SummarizeRouteIllumination(Samples, Values);
    EXPECT_EQ(S.SampleCount, 20);
    EXPECT_DOUBLE_EQ(S.TotalArea, 40.0);
    EXPECT_EQ(S.MinLux, 0.0);
    // With the twenty values sorted, 10, 50 and 95 are entries 2, 10 and 19 counted from zero,
    // that is 20 times 0.1, 0.5 and 0.95.
    EXPECT_EQ(S.P10Lux, 10.0);
    EXPECT_EQ(S.MedianLux, 50.0);
    EXPECT_EQ(S.P95Lux, 95.0);
    EXPECT_EQ(S.MaxLux, 95.0);
    // Even values 0..90 weigh 1, odd values 5..95 weigh 3.
    EXPECT_DOUBLE_EQ(S.MeanLux, (450.0 + 3.0 * 500.0) / 40.0);
    // Coverage includes the threshold itself: nine even samples (10 to 90) and nine odd ones (15
    // to 95) reach 10, so (9 + 27) / 40 = 0.9. Without the sample at exactly 10 it would be 0.875.
    EXPECT_DOUBLE_EQ(S.CoverageAbove10, (9.0 + 3.0 * 9.0) / 40.0);
    EXPECT_DOUBLE_EQ(S.CoverageAbove20, (8.0 + 3.0 * 8.0) / 40.0);
    EXPECT_DOUBLE_EQ(S.CoverageAbove50, (5.0 + 3.0 * 5.0) / 40.0);
    EXPECT_DOUBLE_EQ(S.SectionArea[2], 10.0);
    EXPECT_DOUBLE_EQ(S.SectionArea[22], 30.0);
    EXPECT_DOUBLE_EQ(S.SectionMeanLux[2], 45.0);
    EXPECT_DOUBLE_EQ(S.SectionMeanLux[22], 50.0);
    EXPECT_DOUBLE_EQ(S.SectionCoverageAbove20[2], 0.8);
    EXPECT_DOUBLE_EQ(S.SectionCoverageAbove20[22], 0.8);
    // A section without samples reports zero and not the NaN that dividing by its zero area would
    // give.
    EXPECT_EQ(S.SectionMeanLux[0], 0.0);
    EXPECT_EQ(S.SectionCoverageAbove20[0], 0.0);

    // Sections without a slot count in the totals and nowhere else.
    std::vector<FKorvathLightingSample> Outside = Samples;
    // Section 22 still has a slot, so 23 and -1 fall just outside at either end. Their 20 of area
    // raises the total from 40 to 60, and their 100 lux becomes the maximum.
    Outside.push_back(MakeSample(0, 0, 0, 10.0, 23));
    Outside.push_back(MakeSample(0, 0, 0, 10.0, -1));
    std::vector<double> OutsideValues = Values;
    OutsideValues.push_back(100.0);
    OutsideValues.push_back(100.0);
    const FKorvathIlluminationSummary O = SummarizeRouteIllumination(Outside, OutsideValues);
    EXPECT_DOUBLE_EQ(O.TotalArea, 60.0);
    EXPECT_DOUBLE_EQ(O.SectionArea[2], 10.0);
    EXPECT_DOUBLE_EQ(O.SectionArea[22], 30.0);
    EXPECT_EQ(O.MaxLux, 100.0);

    struct FEmpty
    {
        const char* Name;
        std::size_t SampleCount;
        std::size_t ValueCount;
    };
    // When the two lists differ in length the summary keeps the sample count and leaves the
    // checked figures at zero. The 30 lux filled in below would show up in the maximum if the
    // values were used.
    const FEmpty Empties[] = {{"no samples", 0, 0}, {"one value short", 20, 19}, {"one value too many", 20, 21}};
    for (const FEmpty& Case : Empties)
    {
        const std::vector<FKorvathLightingSample> Some(Samples.begin(), Samples.begin() + Case.SampleCount);
        const std::vector<double> SomeValues(Case.ValueCount, 30.0);
        const FKorvathIlluminationSummary E = SummarizeRouteIllumination(Some, SomeValues);
        EXPECT_EQ(E.SampleCount, static_cast<std::int32_t>(Case.SampleCount)) << Case.Name;
        EXPECT_EQ(E.TotalArea, 0.0) << Case.Name;
        EXPECT_EQ(E.MaxLux, 0.0) << Case.Name;
        EXPECT_EQ(E.MeanLux, 0.0) << Case.Name;
        EXPECT_EQ(E.SectionArea[0], 0.0) << Case.Name;
    }
}

TEST(RouteLampAiming, RoadSamplesCoverEachCourse)
{
    struct FCase
    {
        EKorvathCourseKind Kind;
        double Spacing;
        double Floor; // the closest spacing the course samples at
    };
    const FCase Cases[] = {{EKorvathCourseKind::Exhibition, 2.0, 0.5},
                           {EKorvathCourseKind::BasicTest, 1.0, 0.25},
                           {EKorvathCourseKind::ObstacleCourse, 1.0, 0.25}};
    for (const FCase& Case : Cases)
    {
        const FKorvathCourseSurface& Surface = SharedCourseSurface(Case.Kind);
        const FKorvathCenterline& Points = GetCourseCenterline(*Surface.Layout);
        const char* Name = Surface.Layout->Id;
        const std::vector<FKorvathLightingSample> Samples = BuildRouteLightSamples(Surface, Case.Spacing);
        ASSERT_FALSE(Samples.empty()) << Name;
        double Area = 0.0;
        for (const FKorvathLightingSample& S : Samples)
        {
            Area += S.AreaWeight;
            EXPECT_TRUE(std::isfinite(S.Z)) << Name;
        }
        // The samples share out the road's area: width times length of every sampled segment.
        double RoadArea = 0.0;
        for (std::size_t I = 0; I + 1 < Points.size(); ++I)
        {
            // Segments in the jump gap have no road to light, so they are left out of the area
            // that the samples are compared with.
            if (!IsJumpGapSegment(*Surface.Layout, static_cast<std::int32_t>(I)))
            {
                RoadArea += Points[I].Width * GetSegmentPlanLength(Points, I);
            }
        }
        // The samples may miss up to a tenth of the road but must not count any of it twice. The
        // small factor only absorbs rounding in the sum.
        EXPECT_LE(Area, RoadArea * (1.0 + 1e-9)) << Name;
        EXPECT_GT(Area, 0.9 * RoadArea) << Name;
        // Asking for a finer spacing than the floor gives the floor's samples.
        const std::vector<FKorvathLightingSample> Fine = BuildRouteLightSamples(Surface, 0.01);
        EXPECT_EQ(Fine.size(), BuildRouteLightSamples(Surface, Case.Floor).size()) << Name;
        for (const FKorvathLightingSample& S : Fine)
        {
            EXPECT_FALSE(Case.Kind == EKorvathCourseKind::ObstacleCourse && S.Section == 9) << Name << " jump gap";
        }
    }
    const std::vector<FKorvathLightingSample> Exhibition =
        BuildExhibitionLightSamples(SharedCourseSurface(EKorvathCourseKind::Exhibition), 2.0);
    std::size_t TwinStrip = 0;
    for (const FKorvathLightingSample& S : Exhibition)
    {
        TwinStrip += S.Section == 7 ? 1 : 0;
    }
    // Needed because zero would also pass the check for a multiple of four.
    EXPECT_GT(TwinStrip, 0u);
    EXPECT_EQ(TwinStrip % 4, 0u);
    FKorvathCourseSurface Unbuilt;
    // A default-made surface must give an empty list.
    EXPECT_TRUE(BuildRouteLightSamples(Unbuilt, 2.0).empty());
}

TEST(OccluderSet, BlockedGrazingAndClearSegments)
{
    FKorvathOccluderSet Set;
    // Asked before any triangle is added or a tree built, so a query on an empty set must work and
    // report a clear view.
    EXPECT_TRUE(IsSegmentVisible(Set, {0, 0, 0}, {10, 0, 0})); // nothing to block
    // A wall square in the plane x = 5, y and z in [-1, 1].
    AddTriangle(Set, {5, -1, -1}, {5, 1, -1}, {5, 1, 1});
    AddTriangle(Set, {5, -1, -1}, {5, 1, 1}, {5, -1, 1});
    BuildTree(Set);
    struct FCase
    {
        const char* Name;
        FKorvathCourseVector From;
        FKorvathCourseVector To;
        bool bVisible;
    };
    // The two triangles share the diagonal y = z, so a ray at (0.3, 0.3) must not slip between
    // them. The corner at (1, 1) still blocks, while 1.0001 misses. Touching the wall with an end,
    // or running within its plane, leaves the view clear.
    const FCase Cases[] = {
        {"through the middle", {0, 0, 0}, {10, 0, 0}, false},
        {"through the shared diagonal", {0, 0.3, 0.3}, {10, 0.3, 0.3}, false},
        {"through a corner within tolerance", {0, 1.0, 1.0}, {10, 1.0, 1.0}, false},
        {"grazing past the edge", {0, 1.0001, 0}, {10, 1.0001, 0}, true},
        {"ending on the wall", {0, 0, 0}, {5, 0, 0}, true},
        {"starting on the wall", {5, 0, 0}, {10, 0, 0}, true},
        {"stopping short", {0, 0, 0}, {4.9, 0, 0}, true},
        {"in the wall's plane", {5, -3, 0}, {5, 3, 0}, true},
        {"over the top", {0, 0, 1.5}, {10, 0, 1.5}, true},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(IsSegmentVisible(Set, Case.From, Case.To), Case.bVisible) << Case.Name;
    }
}

TEST(OccluderSet, TreeAnswersAsEveryTriangle)
{
    // The fixed seed repeats the same number sequence on every run, so a failing segment index can
    // be reproduced.
    std::mt19937 Random(7);
    std::uniform_real_distribution<double> Unit(0.0, 1.0);
    FKorvathOccluderSet Set;
    for (int I = 0; I < 400; ++I)
    {
        const FKorvathCourseVector C{100 * Unit(Random), 100 * Unit(Random), 10 * Unit(Random)};
        const auto Corner = [&] {
            // Corners lie within 2 of C on each axis, which keeps the triangles small against the
            // 100 by 100 area.
            return C + FKorvathCourseVector{4 * Unit(Random) - 2, 4 * Unit(Random) - 2, 4 * Unit(Random) - 2};
        };
        AddTriangle(Set, Corner(), Corner(), Corner());
    }
    BuildTree(Set);
    // A tree of only a few nodes would test little more than the plain loop does, so a real split
    // is required first.
    ASSERT_GT(Set.Nodes.size(), 50u);
    int Blocked = 0;
    for (int I = 0; I < 2000; ++I)
    {
        const FKorvathCourseVector From{100 * Unit(Random), 100 * Unit(Random), 20 * Unit(Random)};
        const FKorvathCourseVector To{100 * Unit(Random), 100 * Unit(Random), 10 * Unit(Random)};
        const bool bExpected = BruteForceVisible(Set.Triangles, From, To);
        Blocked += bExpected ? 0 : 1;
        EXPECT_EQ(IsSegmentVisible(Set, From, To), bExpected) << "segment " << I;
    }
    // Guards against agreement by default: if nearly every segment were clear, a tree that never
    // blocks could almost pass.
    EXPECT_GT(Blocked, 100);
}

TEST(OccluderSet, TowersBlockTheirOwnBodies)
{
    // The surface adds no triangles, so the twelve expected below all come from the one tower, as
    // many as two for each face of a box.
    FKorvathCourseSurface Empty;
    FKorvathRouteLamp Lamp;
    Lamp.Base = {10, 20, 0};
    Lamp.Yaw = 0.7;
    Lamp.TowerLength = 3.0;
    Lamp.TowerWidth = 2.0;
    Lamp.TowerHeight = 9.0;
    const std::vector<FKorvathRouteLamp> Lamps{Lamp};
    const FKorvathOccluderSet Set = BuildLampOccluders(Empty, Lamps);
    ASSERT_EQ(Set.Triangles.size(), 12u);
    struct FCase
    {
        const char* Name;
        FKorvathCourseVector From;
        FKorvathCourseVector To;
        bool bVisible;
    };
    // The tower is 3 by 2 around (10, 20), so no corner is farther than about 1.8 from its middle.
    // A line at y = 23 therefore clears it whatever the yaw, and one at y = 20 goes through the
    // middle. The cap lies at 9, between the lines at 4 and 9.5.
    const FCase Cases[] = {
        {"through the body", {0, 20, 4}, {20, 20, 4}, false},
        {"down through the cap", {10, 20, 20}, {10, 20, 5}, false},
        {"above the cap", {0, 20, 9.5}, {20, 20, 9.5}, true},
        {"beside the body", {0, 23, 4}, {20, 23, 4}, true},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(IsSegmentVisible(Set, Case.From, Case.To), Case.bVisible) << Case.Name;
    }
}

TEST(RouteLampAiming, LampOutOfReachKeepsItsAimAndResetBeam)
{
    const FKorvathCourseSurface& Surface = SharedCourseSurface(EKorvathCourseKind::Exhibition);
    std::vector<FKorvathRouteLamp> Lamps(2);
    for (std::size_t I = 0; I < Lamps.size(); ++I)
    {
        FKorvathRouteLamp& Lamp = Lamps[I];
        Lamp.Base = {1000.0 + 50.0 * static_cast<double>(I), 1000.0, 0.0};
        Lamp.Light = Lamp.Base + FKorvathCourseVector{0, 0, 8};
        Lamp.Aim = Lamp.Base + FKorvathCourseVector{10, 0, 0};
        Lamp.bLargeTower = I == 0;
        Lamp.TowerLength = 2.0;
        Lamp.TowerWidth = 2.0;
        // The cone and range start at values other than those expected afterwards, so the checks
        // below show that the solver resets them.
        Lamp.OuterConeDegrees = 20.0;
        Lamp.Range = 33.0;
    }
    const std::vector<FKorvathRouteLamp> Before = Lamps;
    // The solver changes the lamps in place, which is why a copy was taken just before.
    SolveRouteLampAiming(Lamps, Surface);
    for (std::size_t I = 0; I < Lamps.size(); ++I)
    {
        EXPECT_EQ(Lamps[I].Aim, Before[I].Aim) << I;
        EXPECT_EQ(Lamps[I].Light, Before[I].Light) << I;
        EXPECT_EQ(Lamps[I].OuterConeDegrees, 45.0) << I;
        EXPECT_EQ(Lamps[I].InnerConeDegrees, 30.0) << I;
        EXPECT_EQ(Lamps[I].Range, 60.0) << I;
        // The reset intensity depends on the tower: lamp 0 is marked large and gets 120000, the
        // other 90000.
        EXPECT_EQ(Lamps[I].Intensity, I == 0 ? 120000.0 : 90000.0) << I;
        // Although the lamps reach no road, the light at the kept aim point is still worked out;
        // that point is only about 12.8 from the lamp, well within the reset range.
        EXPECT_GT(Lamps[I].AimIlluminance, 0.0) << I;
    }
}
