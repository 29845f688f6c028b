/*
 * Pins the geometry used for mesh contact cells, from cutting intervals and clipping polygons to
 * building the solid intervals of a column and measuring a slab's penetration. Many tests are
 * tables of cases worked out by hand. The column shortcuts are instead compared bit for bit with a
 * plain reference built here on the same point, height and interval functions. FMesh supplies the
 * triangles: its mesh triangles point into its input array, and a triangle's place in that array
 * is the number a column interval reports.
 */
#include "Drovane/Dynamics/MeshContact/KorvathCellGeometry.h"

#include "Drovane/Course/KorvathCourseTriangleIndex.h"
#include "Drovane/Dynamics/MeshContact/KorvathIntervalList.h"
#include "Drovane/Dynamics/MeshContact/KorvathMeshIndexStamp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Ordered comparisons with NaN are false, so cases using it show which way a predicate falls:
// outside a triangle, outside a slab, an invalid cell size, unequal points.
const double NaN = std::numeric_limits<double>::quiet_NaN();

// Input triangles are reserved up front so that the mesh triangles' pointers stay put.
struct FMesh
{
    // Going past Capacity would reallocate Inputs and leave the Triangle pointers dangling, so a
    // caller must ask for at least as many as it adds; StackedSlabs takes 128 for its 70.
    explicit FMesh(std::size_t Capacity = 16) { Inputs.reserve(Capacity); }

    std::vector<FKorvathContactTriangle> Inputs;
    std::vector<FKorvathMeshTriangle> Triangles;

    // Returns the new triangle's index, which is the same in Inputs and Triangles because both
    // grow together; StackedSlabs relies on that to edit an input afterwards. The default
    // thickness puts the slab's bottom far below anything else in the tests.
    std::size_t Add(const FKorvathCourseVector& A, const FKorvathCourseVector& B, const FKorvathCourseVector& C,
                    double Thickness = 1e100)
    {
        FKorvathContactTriangle& Input = Inputs.emplace_back();
        Input.V0 = A;
        Input.V1 = B;
        Input.V2 = C;
        Input.Thickness = Thickness;
        FKorvathMeshTriangle Triangle;
        Triangle.Triangle = &Input;
        // The plane is derived from the corners, so they have to be filled in first. A degenerate
        // triangle fails the test here instead of showing up later as odd heights.
        EXPECT_TRUE(ComputeTrianglePlaneAndBox(Input, Triangle.Plane));
        Triangle.P0 = {A.X, A.Y};
        Triangle.P1 = {B.X, B.Y};
        Triangle.P2 = {C.X, C.Y};
        Triangles.push_back(Triangle);
        return Triangles.size() - 1;
    }
};

// Turns a list into text so that a failure prints both lists. std::to_string keeps six decimals,
// which also hides rounding differences smaller than that; an empty list gives empty text.
std::string Describe(const FKorvathIntervalList& List)
{
    std::string Text;
    for (std::size_t Index = 0; Index < List.Size(); ++Index)
    {
        Text += "[" + std::to_string(List[Index].first) + ", " + std::to_string(List[Index].second) + "]";
    }
    return Text;
}
} // namespace

TEST(KorvathCellGeometry, SubtractIntervalCutsAndSplits)
{
    using FPair = FKorvathIntervalList::FPair;
    struct FCase
    {
        const char* Name;
        std::vector<FPair> Start;
        double Low, High;
        std::vector<FPair> Expected;
    };
    // A cut whose low end lies above its high end is empty and must not split anything. A cut from
    // 1.0 to 2.0 shares only a point with 0 to 1, so it leaves no zero-length piece behind. In the
    // last case 2 to 3 becomes 2 to 2.5 and 2.6 to 3, and both pieces stay in order before 4 to 5.
    const FCase Cases[] = {
        {"inside splits in two", {{0.0, 1.0}}, 0.3, 0.6, {{0.0, 0.3}, {0.6, 1.0}}},
        {"empty cut does nothing", {{0.0, 1.0}}, 0.6, 0.3, {{0.0, 1.0}}},
        {"covering cut removes", {{0.2, 0.4}}, 0.0, 1.0, {}},
        {"lower overlap trims the bottom", {{0.0, 1.0}}, -1.0, 0.25, {{0.25, 1.0}}},
        {"upper overlap trims the top", {{0.0, 1.0}}, 0.75, 2.0, {{0.0, 0.75}}},
        {"touching ends stay", {{0.0, 1.0}}, 1.0, 2.0, {{0.0, 1.0}}},
        {"three pairs, the middle hit",
         {{0.0, 1.0}, {2.0, 3.0}, {4.0, 5.0}},
         2.5,
         2.6,
         {{0.0, 1.0}, {2.0, 2.5}, {2.6, 3.0}, {4.0, 5.0}}},
    };
    for (const FCase& Case : Cases)
    {
        FKorvathIntervalList List(Case.Start);
        SubtractInterval(List, Case.Low, Case.High);
        const FKorvathIntervalList Expected(Case.Expected);
        EXPECT_EQ(Describe(List), Describe(Expected)) << Case.Name;
    }
}

TEST(KorvathCellGeometry, ClippingKeepsTheChosenSide)
{
    const FKorvathPlanPolygon Square = {{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}};
    const FKorvathPlanPolygon Triangle = {{0.0, 0.0}, {2.0, 0.0}, {0.0, 2.0}};
    struct FCase
    {
        const char* Name;
        const FKorvathPlanPolygon* Polygon;
        bool bAlongX;
        double Threshold;
        bool bKeepUpper;
        double Area;
        std::size_t Vertices;
    };
    // The triangle has legs of 2 and area 2. Cutting it at X = 1 leaves the corner (1, 0), (2, 0),
    // (1, 1) with area 0.5 on the upper side, and a four-cornered rest of 1.5 on the lower side.
    const FCase Cases[] = {{"square, right part", &Square, true, 0.25, true, 0.75, 4},
                           {"square, lower part", &Square, false, 0.4, false, 0.4, 4},
                           {"square, all kept", &Square, true, -1.0, true, 1.0, 4},
                           {"square, nothing kept", &Square, true, 2.0, true, 0.0, 0},
                           {"triangle corner", &Triangle, true, 1.0, true, 0.5, 3},
                           {"triangle without its corner", &Triangle, true, 1.0, false, 1.5, 4}};
    for (const FCase& Case : Cases)
    {
        const FKorvathPlanPolygon Clipped =
            ClipPolygonToHalfPlane(*Case.Polygon, Case.bAlongX, Case.Threshold, Case.bKeepUpper);
        EXPECT_NEAR(PolygonArea(Clipped), Case.Area, 1e-15) << Case.Name;
        // The count catches corners duplicated at the cut, which would not change the area.
        EXPECT_EQ(Clipped.size(), Case.Vertices) << Case.Name;
        for (const FKorvathPlanPoint& Point : Clipped)
        {
            const double Coordinate = Case.bAlongX ? Point.X : Point.Y;
            // No tolerance here: a corner made by the cut may not round to the wrong side of the
            // threshold.
            EXPECT_TRUE(Case.bKeepUpper ? Coordinate >= Case.Threshold : Coordinate <= Case.Threshold) << Case.Name;
        }
    }
    EXPECT_TRUE(ClipPolygonToHalfPlane({}, true, 0.0, true).empty());
    // Two points enclose nothing, so the area must be exactly zero.
    EXPECT_EQ(PolygonArea(FKorvathPlanPolygon{{0.0, 0.0}, {1.0, 1.0}}), 0.0);
}

TEST(KorvathCellGeometry, CellCoverageByPolygons)
{
    const double S = 0.04;
    const double X0 = 1.0;
    const double Y0 = 2.0;
    // Lower and Upper both run counterclockwise and split the cell along its diagonal, so together
    // they cover it with no gap or overlap.
    const FKorvathPlanPolygon Lower = {{X0, Y0}, {X0 + S, Y0}, {X0 + S, Y0 + S}};
    const FKorvathPlanPolygon Upper = {{X0, Y0}, {X0 + S, Y0 + S}, {X0, Y0 + S}};
    const FKorvathPlanPolygon Big = {{X0 - 1.0, Y0 - 1.0}, {X0 + 1.0, Y0 - 1.0}, {X0, Y0 + 1.0}};
    const double Gap = 1e-6; // a sliver of 2.5e-5 of the cell, far above the 1e-12 tolerance
    // Moving one corner by Gap opens a triangle along the diagonal that is 1e-6 wide at the cell's
    // upper edge, an area of 1e-6 * 0.04 / 2 = 2e-8.
    const FKorvathPlanPolygon UpperShort = {{X0, Y0}, {X0 + S, Y0 + S}, {X0 + Gap, Y0 + S}};
    // Swapping the last two corners reverses the winding but keeps the outline, so with Upper it
    // differs from the covered case in direction alone.
    const FKorvathPlanPolygon Clockwise = {Lower[0], Lower[2], Lower[1]};
    struct FCase
    {
        const char* Name;
        std::vector<FKorvathPlanPolygon> Polygons;
        bool bCovered;
    };
    // The same half twice adds up to the whole cell's area, 2 * 0.0008 = 0.0016, yet the other
    // half is open. A plain sum of polygon areas would therefore give the wrong answer.
    const FCase Cases[] = {{"two triangles sharing the diagonal", {Lower, Upper}, true},
                           {"one large triangle", {Big}, true},
                           {"half the cell", {Lower}, false},
                           {"a sliver left open", {Lower, UpperShort}, false},
                           {"nothing", {}, false},
                           {"the same half twice", {Lower, Lower}, false},
                           {"clockwise polygons cover nothing", {Clockwise, Upper}, false}};
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(CellCoveredByPolygons(Case.Polygons, X0, Y0, S), Case.bCovered) << Case.Name;
    }
}

TEST(KorvathCellGeometry, PointsOnASharedEdgeBelongToBothTriangles)
{
    FMesh Mesh;
    const std::size_t A = Mesh.Add({0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {1.0, 1.0, 0.0});
    const std::size_t B = Mesh.Add({0.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {1.0, 1.0, 0.0}); // clockwise
    struct FCase
    {
        const char* Name;
        double X, Y;
        bool bInA, bInB;
    };
    // Edges and corners count as inside for either winding, so no point can slip between two
    // neighbours. The price is that a point on a shared edge is in both, and columns settle that
    // by letting the earlier triangle win.
    const FCase Cases[] = {
        {"on the shared diagonal", 0.3, 0.3, true, true}, {"inside the first", 0.7, 0.2, true, false},
        {"inside the second", 0.2, 0.7, false, true},     {"a vertex", 1.0, 1.0, true, true},
        {"outside both", 1.1, 0.5, false, false},         {"not a number", NaN, 0.5, false, false}};
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(PointInTriangle2D(Mesh.Triangles[A], Case.X, Case.Y), Case.bInA) << Case.Name;
        EXPECT_EQ(PointInTriangle2D(Mesh.Triangles[B], Case.X, Case.Y), Case.bInB) << Case.Name;
    }
}

TEST(KorvathCellGeometry, ColumnIntervalsLetEarlierTrianglesWin)
{
    FMesh Mesh;
    // A thin slab (top 0.1, 0.05 thick) over a thick one (top 0.3, down to -1) and a floating one on its own.
    const std::size_t Thin = Mesh.Add({-1.0, -1.0, 0.1}, {1.0, -1.0, 0.1}, {0.0, 1.0, 0.1}, 0.05);
    const std::size_t Thick = Mesh.Add({-1.0, -1.0, 0.3}, {1.0, -1.0, 0.3}, {0.0, 1.0, 0.3}, 1.3);
    const std::size_t Far = Mesh.Add({5.0, 5.0, 0.2}, {6.0, 5.0, 0.2}, {5.0, 6.0, 0.2}, 0.1);
    // The order of this list is the priority: Thin comes first and keeps its full 0.05 to 0.1,
    // while Thick gets what is left. Far does not cover the point (0, 0) and adds nothing.
    const std::vector<std::size_t> Cell = {Thin, Thick, Far};
    std::vector<FKorvathColumnInterval> Intervals;
    BuildColumnIntervals(0.0, 0.0, Cell, 0.0, true, std::nullopt, Mesh.Triangles, &Mesh.Inputs[0], Intervals);
    ASSERT_EQ(Intervals.size(), 3u);
    EXPECT_DOUBLE_EQ(Intervals[0].Bottom, 0.05);
    EXPECT_DOUBLE_EQ(Intervals[0].Top, 0.1);
    EXPECT_EQ(Intervals[0].InputTriangle, 0u);
    EXPECT_FALSE(Intervals[0].bRestsOnGround);
    // The thick slab, cut off at the base ground and split around the thin one.
    EXPECT_EQ(Intervals[1].Bottom, 0.0);
    EXPECT_DOUBLE_EQ(Intervals[1].Top, 0.05);
    EXPECT_TRUE(Intervals[1].bRestsOnGround);
    EXPECT_DOUBLE_EQ(Intervals[2].Bottom, 0.1);
    EXPECT_DOUBLE_EQ(Intervals[2].Top, 0.3);
    EXPECT_EQ(Intervals[2].InputTriangle, 1u);
    EXPECT_FALSE(Intervals[2].bRestsOnGround);

    std::vector<FKorvathColumnInterval> Single;
    // Naming Thick limits the output to its own two pieces, but Thin still cuts them. The false
    // turns off the base ground, so the lowest piece no longer counts as resting on it.
    BuildColumnIntervals(0.0, 0.0, Cell, 0.0, false, Thick, Mesh.Triangles, &Mesh.Inputs[0], Single);
    ASSERT_EQ(Single.size(), 2u) << "one triangle, still cut back by the earlier ones";
    EXPECT_FALSE(Single[0].bRestsOnGround) << "no base ground";
}

namespace
{
// The cutting rule of a column spelt out plainly: each triangle's slab over the point from max(base, bottom) to
// its top, cut back by every earlier triangle of the list that covers the point.
std::vector<FKorvathColumnInterval> ReferenceIntervals(double X, double Y, const std::vector<std::size_t>& List,
                                                       double Base, const FMesh& Mesh)
{
    std::vector<FKorvathColumnInterval> Intervals;
    for (std::size_t Position = 0; Position < List.size(); ++Position)
    {
        const FKorvathMeshTriangle& Own = Mesh.Triangles[List[Position]];
        if (!PointInTriangle2D(Own, X, Y))
        {
            continue;
        }
        const double Bottom = BottomHeightAt(Own, X, Y);
        FKorvathIntervalList Solid;
        Solid.Add(std::max(Base, Bottom), PlaneHeightAt(Own.Plane, X, Y));
        // Drops a slab that lies wholly below the base, such as a top of 0.3 over a base of 0.4.
        // The negated form also drops a height that is NaN.
        if (!(Solid[0].first < Solid[0].second))
        {
            continue;
        }
        for (std::size_t Earlier = 0; Earlier < Position; ++Earlier)
        {
            const FKorvathMeshTriangle& Other = Mesh.Triangles[List[Earlier]];
            if (PointInTriangle2D(Other, X, Y))
            {
                // An earlier slab cuts with its whole height, even where a still earlier one took
                // part of it, since the union removed is the same. If its top lies below Base, the
                // low end exceeds the high end and the cut does nothing.
                SubtractInterval(Solid, std::max(Base, BottomHeightAt(Other, X, Y)), PlaneHeightAt(Other.Plane, X, Y));
            }
        }
        for (std::size_t Index = 0; Index < Solid.Size(); ++Index)
        {
            Intervals.push_back({Solid[Index].first, Solid[Index].second,
                                 static_cast<std::uint64_t>(Own.Triangle - &Mesh.Inputs[0]),
                                 Solid[Index].first == Base && Bottom < Base});
        }
    }
    return Intervals;
}

// Compares heights by their bits, so even 0.0 and -0.0 differ and a shortcut has to repeat the
// reference's arithmetic exactly. Going field by field keeps padding bytes out of the comparison.
bool SameIntervals(const std::vector<FKorvathColumnInterval>& A, const std::vector<FKorvathColumnInterval>& B)
{
    if (A.size() != B.size())
    {
        return false;
    }
    for (std::size_t Index = 0; Index < A.size(); ++Index)
    {
        if (std::memcmp(&A[Index].Bottom, &B[Index].Bottom, sizeof(double)) != 0 ||
            std::memcmp(&A[Index].Top, &B[Index].Top, sizeof(double)) != 0 ||
            A[Index].InputTriangle != B[Index].InputTriangle || A[Index].bRestsOnGround != B[Index].bRestsOnGround)
        {
            return false;
        }
    }
    return true;
}

// Seventy tilted slabs stacked over the unit square, some with bottom planes, and small triangles of both
// windings whose edges and corners pass through the sample points, so that columns split into many pieces and
// points sit on edges.
FMesh StackedSlabs()
{
    FMesh Mesh(128);
    std::uint32_t Seed = 12345;
    // A small generator with a fixed seed, so a failure can be repeated. Unsigned overflow wraps
    // by definition, and the upper 24 bits divided by 2^24 give a value from 0 up to but not
    // including 1.
    const auto Next = [&Seed]
    {
        Seed = Seed * 1664525u + 1013904223u;
        return static_cast<double>(Seed >> 8) / 16777216.0;
    };
    for (int Index = 0; Index < 70; ++Index)
    {
        if (Index % 5 == 4)
        {
            // Corners use the same 0.1 * n products as the sample grid, so samples can hit them
            // exactly. Index 4, for example, puts a corner at (0.4, 0.4) with height 0.2.
            const double X = 0.1 * static_cast<double>(Index % 9);
            const double Y = 0.1 * static_cast<double>(Index % 7);
            const double Z = 0.05 * static_cast<double>(Index % 11);
            // Every edge of either winding takes its turn as the slanted one.
            FKorvathCourseVector Corners[3] = {{X, Y, Z}, {X + 0.3, Y, Z}, {X, Y + 0.3, Z + 0.01}};
            if (Index % 2 == 0)
            {
                std::swap(Corners[1], Corners[2]);
            }
            // Rotating the corners moves the slanted edge to another position without changing the
            // winding: Index 4, 9 and 14 give turns 0, 1 and 2.
            const int Turn = Index / 5 % 3;
            Mesh.Add(Corners[Turn], Corners[(Turn + 1) % 3], Corners[(Turn + 2) % 3], 0.02);
            continue;
        }
        const double Z = 2.0 * Next();
        const double Sx = 0.2 * (Next() - 0.5);
        const double Sy = 0.2 * (Next() - 0.5);
        const auto At = [&](double X, double Y) { return FKorvathCourseVector{X, Y, Z + Sx * X + Sy * Y}; };
        // These corners lie well outside the sampled area, so each large slab covers every finite
        // sample point and the columns there become deep stacks.
        const std::size_t Id =
            Mesh.Add(At(-1.0 - Next(), -1.0), At(3.0, -1.0 - Next()), At(0.5, 3.0 + Next()), 0.05 + 0.4 * Next());
        if (Index % 3 == 0)
        {
            FKorvathContactTriangle& Input = Mesh.Inputs[Id];
            Input.bHasBottomPlane = true;
            Input.BottomPlane[0] = 0.1 * (Next() - 0.5);
            Input.BottomPlane[1] = 0.1 * (Next() - 0.5);
            Input.BottomPlane[2] = Index % 2 == 0 ? 1.0 : -1.0;
            // The fourth entry is multiplied by the third, so their ratio is Z minus at most 0.3
            // whichever sign the plane has. Both signs occur because a downward normal must work
            // as well.
            Input.BottomPlane[3] = Input.BottomPlane[2] * (Z - 0.3 * Next());
        }
    }
    // Returning by value keeps the pointers good, because a moved vector hands over its buffer; a
    // copied FMesh would still point into the original's Inputs.
    return Mesh;
}
} // namespace

// Runs each column through the whole-list build, the single-triangle build and the single build
// fed with batch tests, and expects all three to equal ReferenceIntervals bit for bit.
TEST(KorvathCellGeometry, ShortcutColumnPathsMatchThePlainCuttingRule)
{
    const FMesh Mesh = StackedSlabs();
    std::vector<double> Xs;
    std::vector<double> Ys;
    for (int I = 0; I <= 10; ++I)
    {
        for (int J = 0; J <= 10; ++J)
        {
            Xs.push_back(0.1 * I);
            Ys.push_back(0.1 * J);
            // The offsets move these points off the 0.1 grid, so samples fall inside triangles as
            // well as on their edges and corners.
            Xs.push_back(0.1 * I + 0.0371);
            Ys.push_back(0.1 * J + 0.0529);
        }
    }
    Xs.push_back(NaN);
    Ys.push_back(0.5);
    // The batch test reads KorvathPointBatchLength points from the given address, so the 243
    // samples are padded with copies of the first one to keep the last batch within the arrays.
    while (Xs.size() % KorvathPointBatchLength != 0)
    {
        Xs.push_back(Xs[0]);
        Ys.push_back(Ys[0]);
    }
    struct FList
    {
        const char* Name;
        std::size_t Count; // the first Count triangles
        double Base;
    };
    // The base of 0.4 cuts through the short list's stack, whereas -1e100 lies below every slab
    // and leaves all bottoms uncut.
    const FList Lists[] = {{"a short list", 12, 0.4}, {"a list longer than the slab memo", 70, -1e100}};
    for (const FList& Case : Lists)
    {
        std::vector<std::size_t> List;
        for (std::size_t Id = 0; Id < Case.Count; ++Id)
        {
            List.push_back(Id);
        }
        for (std::size_t First = 0; First < Xs.size(); First += KorvathPointBatchLength)
        {
            std::vector<std::uint32_t> Inside;
            for (std::size_t Id : List)
            {
                // One mask per triangle, pushed in list order so that Inside[Position] belongs to
                // List[Position]. Bit k stands for sample First + k.
                Inside.push_back(PointsInTriangle2D(Mesh.Triangles[Id], &Xs[First], &Ys[First]));
                for (std::size_t Point = 0; Point < KorvathPointBatchLength; ++Point)
                {
                    ASSERT_EQ((Inside.back() >> Point & 1) != 0,
                              PointInTriangle2D(Mesh.Triangles[Id], Xs[First + Point], Ys[First + Point]))
                        << Case.Name << ": triangle " << Id << ", point " << First + Point;
                }
            }
            for (std::size_t Point = 0; Point < KorvathPointBatchLength; ++Point)
            {
                const double X = Xs[First + Point];
                const double Y = Ys[First + Point];
                const std::vector<FKorvathColumnInterval> Expected = ReferenceIntervals(X, Y, List, Case.Base, Mesh);
                std::vector<FKorvathColumnInterval> Whole;
                BuildColumnIntervals(X, Y, List, Case.Base, true, std::nullopt, Mesh.Triangles, &Mesh.Inputs[0], Whole);
                EXPECT_TRUE(SameIntervals(Whole, Expected)) << Case.Name << ", point " << First + Point;
                std::vector<FKorvathColumnInterval> Singles;
                std::vector<FKorvathColumnInterval> Tested;
                for (std::size_t Position = 0; Position < List.size(); ++Position)
                {
                    // The triangles before Position are those that may cut this one; the span is
                    // empty for the first. The single builds append to their output, so going
                    // through the list in order yields the same sequence as the reference.
                    const std::span<const std::size_t> Earlier(List.data(), Position);
                    BuildSingleColumnIntervals(X, Y, List[Position], Earlier, Case.Base, true, Mesh.Triangles,
                                               &Mesh.Inputs[0], Singles);
                    // The masks must cover the same prefix as Earlier, entry for entry, and Point
                    // selects the bit to read in each of them.
                    BuildSingleColumnIntervalsFromTests(X, Y, List[Position], Inside[Position], Earlier,
                                                        std::span<const std::uint32_t>(Inside.data(), Position), Point,
                                                        Case.Base, true, Mesh.Triangles, &Mesh.Inputs[0], Tested);
                }
                EXPECT_TRUE(SameIntervals(Singles, Expected)) << Case.Name << ", point " << First + Point;
                EXPECT_TRUE(SameIntervals(Tested, Expected)) << Case.Name << ", point " << First + Point;
            }
        }
    }
}

TEST(KorvathCellGeometry, CellRangesAndTheirIndexWindows)
{
    struct FCase
    {
        const char* Name;
        std::int32_t First, Count;
        double Size;
        std::int32_t Padding;
        bool bValid;
    };
    // The overflow case starts at 2147483000, and 1000 cells more reach 2147484000, past the int32
    // maximum of 2147483647.
    const FCase Cases[] = {{"plain", -10, 20, 0.04, 2, true},
                           {"single cell", 5, 1, 0.04, 0, true},
                           {"empty", 5, 0, 0.04, 2, false},
                           {"past the int32 range", 2147483000, 1000, 0.04, 2, false},
                           {"cells too small to size", 0, 10, 1e-9, 2, false},
                           {"cell size not a number", 0, 10, NaN, 2, false}};
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(CellRangeIsValid(Case.First, Case.Count, Case.Size, Case.Padding), Case.bValid) << Case.Name;
    }

    struct FWindow
    {
        const char* Name;
        double Low, High;
        std::int32_t Begin, End;
    };
    // Cells 10..19 of 0.1 m (1.0 .. 2.0 m), padding 1.
    const FWindow Windows[] = {{"middle", 1.42, 1.58, 2, 8},
                               {"everything", 0.0, 5.0, 0, 10},
                               {"below the range", -5.0, -4.0, 0, 1},
                               {"above the range", 7.0, 8.0, 9, 10}};
    for (const FWindow& Window : Windows)
    {
        const FKorvathCellIndexRange Range = CellIndexRangeOf(10, 10, 0.1, 1, Window.Low, Window.High);
        EXPECT_EQ(Range.Begin, Window.Begin) << Window.Name;
        EXPECT_EQ(Range.End, Window.End) << Window.Name;
    }
}

TEST(KorvathCellGeometry, SlabPenetrationNeedsTheFloorOutsideTheSlab)
{
    const FKorvathWheelShape Shape = MakeWheelShape({0.5, 0.5, 0.5}, {0.0, 1.0, 0.0}, 0.435, 0.265);
    FMesh Mesh;
    // A flat 0.1 m slab with its top at 0.1 (the tyre's lowest point is 0.065).
    const std::size_t Flat = Mesh.Add({-5.0, -5.0, 0.1}, {5.0, -5.0, 0.1}, {0.0, 5.0, 0.1}, 0.1);
    FKorvathPatchIntegral Below;
    // The slab reaches from 0 to 0.1 and the floor is at -0.5, both below the tyre's lowest point,
    // so the result equals that of the plane at 0.1 alone.
    ASSERT_TRUE(CellSlabPenetration(10, 14, 10, 14, 0.04, -0.5, Shape, Mesh.Triangles[Flat], Below));
    FKorvathCourseVector Up{0.0, 0.0, 1.0};
    const FKorvathPatchIntegral Top = IntegrateSectionAgainstPlane(Shape, Up, 0.1);
    EXPECT_DOUBLE_EQ(Below.Penetration, Top.Penetration) << "the slab's bottom is below the tyre";

    FKorvathPatchIntegral Floored;
    ASSERT_TRUE(CellSlabPenetration(10, 14, 10, 14, 0.04, 0.08, Shape, Mesh.Triangles[Flat], Floored));
    const FKorvathPatchIntegral Floor = IntegrateSectionAgainstPlane(Shape, Up, 0.08);
    // With the floor at 0.08 inside the slab, only the layer from 0.08 to 0.1 counts: the integral
    // for the top less the one for the floor.
    EXPECT_NEAR(Floored.Penetration, Top.Penetration - Floor.Penetration, 1e-18) << "cut at the floor";

    FKorvathPatchIntegral Unused;
    // A nonzero start value shows that a refused call resets the output instead of leaving it
    // untouched.
    Unused.Penetration = 7.0;
    EXPECT_FALSE(CellSlabPenetration(10, 14, 10, 14, 0.04, 0.2, Shape, Mesh.Triangles[Flat], Unused))
        << "top below the floor";
    EXPECT_EQ(Unused.Penetration, 0.0);

    // A tilted slab whose bottom crosses the floor inside the cells.
    const std::size_t Tilted = Mesh.Add({-5.0, -5.0, -0.4}, {5.0, -5.0, 0.6}, {0.0, 5.0, 0.1}, 0.1);
    EXPECT_FALSE(CellSlabPenetration(10, 14, 10, 14, 0.04, 0.05, Shape, Mesh.Triangles[Tilted], Unused));
    EXPECT_TRUE(CellSlabPenetration(10, 14, 10, 14, 0.04, 0.02, Shape, Mesh.Triangles[Tilted], Unused));
}

TEST(KorvathCellGeometry, IndexStampNamesOneOwnedArray)
{
    std::vector<FKorvathContactTriangle> Stored(2);
    auto Owner = std::make_shared<const FKorvathCourseTriangleIndex>();
    // The stamp shares ownership of the index, so the owner's address cannot be reused for another
    // index while the stamp exists.
    const FKorvathMeshIndexStamp Stamp{Owner, Stored.data(), Stored.size()};
    EXPECT_TRUE(IndexStampMatches(&Stamp, Owner.get(), Stored.data(), 2));
    EXPECT_FALSE(IndexStampMatches(&Stamp, Owner.get(), Stored.data(), 1));
    EXPECT_FALSE(IndexStampMatches(nullptr, Owner.get(), Stored.data(), 2));
    // Without an owner a stamp identifies nothing, so it must not match even when the query's
    // owner is null too and the array agrees.
    const FKorvathMeshIndexStamp Empty{nullptr, Stored.data(), Stored.size()};
    EXPECT_FALSE(IndexStampMatches(&Empty, nullptr, Stored.data(), 2));
}

TEST(KorvathCellGeometry, SlabBandsAndPointEquality)
{
    struct FCase
    {
        const char* Name;
        double DirX, DirY, X0, Y0, Low, High;
        bool bOutside;
    };
    // A 0.04 m cell at (1, 2) seen along x (1 .. 1.04) and along the diagonal.
    const double D = 1.0 / std::sqrt(2.0);
    // Along x the cell spans 1 to 1.04, so a band starting 5e-10 beyond that still counts as
    // touching. On the diagonal the corner (1, 2) projects to (1 + 2) * D, the middle of the band.
    // NaN in a bound or in the cell's position reports the cell as outside.
    const FCase Cases[] = {{"band holds the cell", 1.0, 0.0, 1.0, 2.0, 0.9, 1.1, false},
                           {"band below the cell", 1.0, 0.0, 1.0, 2.0, 0.0, 0.99, true},
                           {"band touches within the slack", 1.0, 0.0, 1.0, 2.0, 1.04 + 5e-10, 2.0, false},
                           {"band above the cell", 1.0, 0.0, 1.0, 2.0, 1.05, 2.0, true},
                           {"diagonal band through a corner", D, D, 1.0, 2.0, 3.0 * D - 0.01, 3.0 * D + 0.01, false},
                           {"bounds not a number", 1.0, 0.0, 1.0, 2.0, NaN, 2.0, true},
                           {"cell not a number", 1.0, 0.0, NaN, 2.0, 0.0, 2.0, true}};
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(CellOutsideSlab(Case.DirX, Case.DirY, Case.X0, Case.Y0, 0.04, Case.Low, Case.High), Case.bOutside)
            << Case.Name;
    }

    EXPECT_GT(Orient2D({0.0, 0.0}, {1.0, 0.0}, {0.5, 1.0}), 0.0) << "left of the edge is positive";
    EXPECT_TRUE(PointsEqual({1.0, 2.0, 3.0}, {1.0, 2.0, 3.0}));
    // Equality is exact, so a difference of 1e-7 is already another point.
    EXPECT_FALSE(PointsEqual({1.0, 2.0, 3.0}, {1.0, 2.0, 3.0000001}));
    EXPECT_FALSE(PointsEqual({NaN, 2.0, 3.0}, {NaN, 2.0, 3.0})) << "a point holding a NaN never matches";
    const FKorvathCourseVector Z = Cross3({1.0, 0.0, 0.0}, {0.0, 1.0, 0.0});
    EXPECT_EQ(Z.Z, 1.0);
}
