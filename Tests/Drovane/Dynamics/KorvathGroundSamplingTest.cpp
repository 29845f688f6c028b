/*
 * Checks the ground sample a vehicle model gets at a point: height, normal and material of the
 * test area, the two height functions called directly, and the model's hooks that alter a sample.
 * The sampling tests go through one helper that queries from a fixed height of 1 m, and the hook
 * test relies on that number. Expected values are worked out by hand from the terrain's shape.
 */
#include "Drovane/Dynamics/KorvathGroundSampling.h"

#include "Drovane/Dynamics/KorvathVehicleModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Context holds pointers to Limit and Model, which both outlive the call. The limit lies far above
// every height expected here, so it cuts nothing off.
FKorvathSurfaceSample SampleAt(const FKorvathVehicleModel& Model, double X, double Y)
{
    const double Limit = 1e9;
    FKorvathGroundSampleContext Context;
    Context.Model = &Model;
    Context.HeightLimit = &Limit;
    return SampleGround(Context, {X, Y, 1.0});
}
} // namespace

TEST(GroundSampling, TestAreaZonesGiveTheirMaterial)
{
    const FKorvathVehicleModel Model;
    struct FCase
    {
        const char* Name;
        double X, Y;
        double Height, Friction, Rolling;
        int Kind;
    };
    // The two strip rows share kind 3 and differ only in friction, so the side of y = 0 decides
    // the grip. Outside the area the height drops to -10000 while the plain material and the
    // upright normal remain.
    const FCase Cases[] = {
        {"plain", 100.0, 0.0, 0.0, 0.95, 0.014, 0},
        {"split strip right", 40.0, 1.0, 0.0, 0.28, 0.014, 3},
        {"split strip left", 40.0, -1.0, 0.0, 0.95, 0.014, 3},
        {"north zone", 0.0, 40.0, 0.0, 0.58, 0.026, 1},
        {"south zone", 0.0, -40.0, 0.0, 0.43, 0.014, 2},
        {"outside", 200.0, 0.0, -10000.0, 0.95, 0.014, 0},
    };
    for (const FCase& Case : Cases)
    {
        const FKorvathSurfaceSample S = SampleAt(Model, Case.X, Case.Y);
        EXPECT_DOUBLE_EQ(S.Height, Case.Height) << Case.Name;
        EXPECT_DOUBLE_EQ(S.Friction, Case.Friction) << Case.Name;
        EXPECT_DOUBLE_EQ(S.RollingResistance, Case.Rolling) << Case.Name;
        EXPECT_EQ(S.SurfaceKind, Case.Kind) << Case.Name;
        EXPECT_EQ(S.Normal, (FKorvathCourseVector{0.0, 0.0, 1.0})) << Case.Name;
    }
}

TEST(GroundSampling, ReliefHeightsAndBounds)
{
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    struct FCase
    {
        const char* Name;
        double X, Y, Expected;
        bool bProcedural;
    };
    // The area's edge belongs to it: x = 150 still gives ground, 150.0001 does not. A NaN
    // coordinate must count as outside, since a NaN height would fail the comparison below.
    const FCase Cases[] = {
        {"ridge top", 50.0, -14.0, 4.5, false},
        {"area corner inclusive", 150.0, 65.0, 0.0, false},
        {"just outside", 150.0001, 0.0, -10000.0, false},
        {"NaN outside", NaN, 0.0, -10000.0, false},
        {"hump crest lane", -30.0, 10.0, 0.34, true},
        {"antiphase lane", -30.0, 16.0, 0.0, true},
        {"hump field start", -45.0, 10.0, 0.0, true},
        {"hump field end", -15.0, 10.0, 0.0, true},
        {"corrugation crest", 20.75 + 1.5 * 10.0, 12.0, 0.11, true},
    };
    for (const FCase& Case : Cases)
    {
        const double H = Case.bProcedural ? ProceduralGroundHeight(Case.X, Case.Y) : TestAreaHeight(Case.X, Case.Y);
        EXPECT_NEAR(H, Case.Expected, 1e-9) << Case.Name;
    }
}

TEST(GroundSampling, SlopeNormalFollowsRidge)
{
    const FKorvathVehicleModel Model;
    // The flank starts at x = 20, so 10.2 m along it the height is 10.2 * 0.15 = 1.53. A surface
    // rising by s per metre in x has the normal (-s, 0, 1) divided by sqrt(1 + s * s), which gives
    // about -0.148 for X.
    const FKorvathSurfaceSample S = SampleAt(Model, 30.2, -14.2);
    // Ridge flank rises 0.15 per metre in x.
    EXPECT_NEAR(S.Normal.X, -0.15 / std::sqrt(1.0 + 0.15 * 0.15), 1e-9);
    EXPECT_NEAR(S.Normal.Y, 0.0, 1e-9);
    EXPECT_NEAR(S.Height, 10.2 * 0.15, 1e-9);
}

TEST(GroundSampling, OverrideReplacesFilter)
{
    FKorvathVehicleModel Model;
    int FilterCalls = 0;
    Model.GroundSampleFilter = [&](const FKorvathCourseVector&, double, const FKorvathSurfaceSample& Base)
    {
        ++FilterCalls;
        FKorvathSurfaceSample S = Base;
        S.Height += 1.0;
        return S;
    };
    EXPECT_DOUBLE_EQ(SampleAt(Model, 100.0, 0.0).Height, 1.0);
    EXPECT_EQ(FilterCalls, 1);

    // The filter stays set, and its count remaining at 1 shows that the override runs instead of
    // it. The result 3.0 is Point.Z of 1.0 plus 2.0, so bHit arrived false; a hit would have given
    // -1.
    Model.GroundSampleOverride =
        [](const FKorvathCourseVector& Point, double Limit, const FKorvathSurfaceSample& Base, bool bHit)
    {
        FKorvathSurfaceSample S = Base;
        S.Height = bHit ? -1.0 : Point.Z + Limit * 0.0 + 2.0;
        return S;
    };
    EXPECT_DOUBLE_EQ(SampleAt(Model, 100.0, 0.0).Height, 3.0);
    EXPECT_EQ(FilterCalls, 1);
}
