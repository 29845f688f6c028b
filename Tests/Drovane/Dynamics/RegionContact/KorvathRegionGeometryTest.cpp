/*
 * Checks the plan-view arithmetic behind a contact region: the cells under a tyre, the whole tiles
 * around two cell ranges, and whether a triangle's plan box meets a query box. Each test runs a
 * table of cases through one loop and prints the case name on failure. Ranges are inclusive at
 * both ends and ordered MinX, MinY, MaxX, MaxY.
 */
#include "Drovane/Dynamics/RegionContact/KorvathRegionGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr std::int32_t Unrepresentable = std::numeric_limits<std::int32_t>::min();

FKorvathContactTriangle Plan(double X0, double Y0, double X1, double Y1, double X2, double Y2, double Z1 = 0.0)
{
    FKorvathContactTriangle T;
    T.V0 = {X0, Y0, 0.0};
    T.V1 = {X1, Y1, Z1};
    T.V2 = {X2, Y2, 0.0};
    return T;
}
} // namespace

TEST(KorvathRegionGeometry, FootprintCellRangeCoversTheTyreAtTwentyFiveCellsPerMetre)
{
    const double Nan = std::numeric_limits<double>::quiet_NaN();
    struct FCase
    {
        const char* Name;
        FKorvathCourseVector Center;
        FKorvathCourseVector Axis;
        std::int32_t MinX, MinY, MaxX, MaxY;
    };
    // The 0.435 acts as a radius and the 0.3 as a full width: at 25 cells per metre x spans 10.875
    // cells either way and floors to -11 and 10, y spans 3.75 and floors to -4 and 3. A bad x
    // coordinate spoils the x bounds and leaves y usable.
    const FCase Cases[] = {
        {"upright at the origin", {0.0, 0.0, 0.4}, {0.0, 1.0, 0.0}, -11, -4, 10, 3},
        {"axis along x swaps the extents", {0.0, 0.0, 0.4}, {1.0, 0.0, 0.0}, -4, -11, 3, 10},
        {"negative cells round down", {-1.0, -2.0, 0.4}, {0.0, 1.0, 0.0}, -36, -54, -15, -47},
        {"NaN centre", {Nan, 0.0, 0.4}, {0.0, 1.0, 0.0}, Unrepresentable, -4, Unrepresentable, 3},
        {"beyond the int32 range", {1e12, 0.0, 0.4}, {0.0, 1.0, 0.0}, Unrepresentable, -4, Unrepresentable, 3},
    };
    for (const FCase& C : Cases)
    {
        FKorvathMeshCellRange Range;
        FootprintCellRange(Range, C.Center, C.Axis, 0.435, 0.3);
        EXPECT_EQ(Range.MinX, C.MinX) << C.Name;
        EXPECT_EQ(Range.MinY, C.MinY) << C.Name;
        EXPECT_EQ(Range.MaxX, C.MaxX) << C.Name;
        EXPECT_EQ(Range.MaxY, C.MaxY) << C.Name;
    }
}

TEST(KorvathRegionGeometry, TileRangeSnapsToWholeTilesTowardMinusInfinity)
{
    struct FCase
    {
        const char* Name;
        FKorvathMeshCellRange A;
        FKorvathMeshCellRange B;
        FKorvathMeshCellRange Expected;
    };
    // Tiles are 5 cells wide, so the union's x bounds -12 and 10 widen to -15 and 14. The tile
    // holding the int32 minimum would start at -2147483650, which does not fit; the lower bound
    // stays at the minimum, while the upper one, -2147483646, is the minimum plus 2.
    const FCase Cases[] = {
        {"minus one", {-1, -1, -1, -1}, {-1, -1, -1, -1}, {-5, -5, -1, -1}},
        {"tile borders", {0, 5, 4, 9}, {0, 5, 4, 9}, {0, 5, 4, 9}},
        {"union of both", {-11, -4, 10, 3}, {-12, -3, 9, 6}, {-15, -5, 14, 9}},
        {"minus six", {-6, -6, -6, -6}, {-6, -6, -6, -6}, {-10, -10, -6, -6}},
        {"unrepresentable stays at the bottom",
         {Unrepresentable, 0, Unrepresentable, 0},
         {Unrepresentable, 0, Unrepresentable, 0},
         {Unrepresentable, 0, Unrepresentable + 2, 4}},
    };
    for (const FCase& C : Cases)
    {
        const FKorvathMeshCellRange R = TileRangeOf(C.A, C.B);
        EXPECT_EQ(R.MinX, C.Expected.MinX) << C.Name;
        EXPECT_EQ(R.MinY, C.Expected.MinY) << C.Name;
        EXPECT_EQ(R.MaxX, C.Expected.MaxX) << C.Name;
        EXPECT_EQ(R.MaxY, C.Expected.MaxY) << C.Name;
    }
}

TEST(KorvathRegionGeometry, TriangleBoxOverlapUsesThePlanBoxWithATolerance)
{
    struct FCase
    {
        const char* Name;
        FKorvathContactTriangle Triangle;
        double X0, Y0, X1, Y1;
        bool bOverlaps;
    };
    // The second box starts near (1, 1), far from the hypotenuse, yet overlaps because the
    // triangle's plan box reaches that corner. The vertical triangle has no plan area and is
    // refused although the query box surrounds it.
    const FCase Cases[] = {
        {"box inside", Plan(0, 0, 1, 0, 0, 1), 0.1, 0.1, 0.2, 0.2, true},
        {"corner within the tolerance", Plan(0, 0, 1, 0, 0, 1), 1.0 + 5e-9, 1.0 + 5e-9, 2.0, 2.0, true},
        {"corner beyond the tolerance", Plan(0, 0, 1, 0, 0, 1), 1.0 + 1e-7, 0.0, 2.0, 2.0, false},
        {"box to the left", Plan(0, 0, 1, 0, 0, 1), -2.0, 0.0, -0.5, 1.0, false},
        {"vertical triangle", Plan(0, 0, 1, 0, 0.5, 0, 1.0), -1.0, -1.0, 2.0, 2.0, false},
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(TriangleBoxOverlaps2D(C.Triangle, C.X0, C.Y0, C.X1, C.Y1), C.bOverlaps) << C.Name;
    }
}
