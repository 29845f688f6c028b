/*
 * Checks how the mesh under a wheel is sampled into weighted vertical columns, cell by cell on a
 * plan grid, and how those columns are reused. One group of tests compares the columns with
 * geometry worked out here: cell centres, clipped areas, slab intervals and the cells beyond the
 * wheel's slab. The other runs a solver that already holds earlier results and requires the
 * outcome to match a fresh solve. Those tests also look at the reuse counters, since equality
 * alone would hold even if nothing had been reused. FCrease and FFoldRoad build the course meshes,
 * whose triangles point back to an index the fixture holds.
 */
#include "Drovane/Dynamics/MeshContact/KorvathMeshColumnSampling.h"

#include "Drovane/Course/KorvathCourseTriangle.h"
#include "Drovane/Course/KorvathCourseTriangleIndex.h"
#include "Drovane/Dynamics/MeshContact/KorvathCellGeometry.h"
#include "Drovane/Dynamics/MeshContact/KorvathCellResultCache.h"
#include "Drovane/Dynamics/MeshContactTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace MeshContactTest;

namespace
{
// Puts the lowest point of an upright wheel 1 cm below z = 0, so it presses into the flat meshes,
// and places it over the crease of FCrease at x = 0.3 and the triangle edge at y = 0.1.
const FKorvathCourseVector Wheel{0.3, 0.1, Radius - 0.01};

std::pair<std::int64_t, std::int64_t> CellOf(double X, double Y)
{
    // Rounds with floor because a plain cast goes towards zero and would put the cells on both
    // sides of an axis under the same number 0. The x index comes first.
    return {static_cast<std::int64_t>(std::floor(X / Cell)), static_cast<std::int64_t>(std::floor(Y / Cell))};
}

// Area of the triangle's part inside the cell, by the plain clipping routines.
double ClippedArea(const FKorvathContactTriangle& T, std::int64_t J, std::int64_t I)
{
    FKorvathPlanPolygon P = {{T.V0.X, T.V0.Y}, {T.V1.X, T.V1.Y}, {T.V2.X, T.V2.Y}};
    // Cuts by the cell's four sides in turn, x first and then y. The last argument picks the side
    // kept: true keeps what lies above the bound, false what lies below. A triangle that misses
    // the cell should end with no area.
    P = ClipPolygonToHalfPlane(P, true, J * Cell, true);
    P = ClipPolygonToHalfPlane(P, true, (J + 1) * Cell, false);
    P = ClipPolygonToHalfPlane(P, false, I * Cell, true);
    P = ClipPolygonToHalfPlane(P, false, (I + 1) * Cell, false);
    return PolygonArea(P);
}

// Two rectangles of course triangles meeting at a crease along x = 0.3, owned by a course index; their edge at
// y = 0.1 runs under the wheel.
struct FCrease
{
    std::vector<FKorvathCourseTriangle> Course;
    std::shared_ptr<FKorvathCourseTriangleIndex> Index;
    std::vector<FKorvathContactTriangle> Tris;

    FCrease()
    {
        const auto Add = [&](FKorvathCourseVector A, FKorvathCourseVector B, FKorvathCourseVector C)
        {
            FKorvathCourseTriangle& T = Course.emplace_back();
            T.V0 = A;
            T.V1 = B;
            T.V2 = C;
        };
        // The rectangle left of the crease is flat and the right one climbs 5 cm over 1.3 m, so
        // the two lie in different planes. Vertices on the crease are written with identical
        // numbers on both sides.
        Add({-1.0, -1.0, 0.0}, {0.3, -1.0, 0.0}, {0.3, 0.1, 0.0});
        Add({-1.0, -1.0, 0.0}, {0.3, 0.1, 0.0}, {-1.0, 0.1, 0.0});
        Add({0.3, -1.0, 0.0}, {1.6, -1.0, 0.05}, {1.6, 0.1, 0.05});
        Add({0.3, -1.0, 0.0}, {1.6, 0.1, 0.05}, {0.3, 0.1, 0.0});
        Index = BuildCourseTriangleIndex(Course);
        for (std::size_t I = 0; I < Course.size(); ++I)
        {
            FKorvathContactTriangle& T = Tris.emplace_back(Triangle(Course[I].V0, Course[I].V1, Course[I].V2));
            T.Owner = Index.get();
            T.TriangleIndex = I;
        }
    }
};
} // namespace

TEST(KorvathMeshContactColumns, OneLargeFlatTriangleGivesOneCentreColumnPerCell)
{
    FSolver Solver;
    Solver.Solve(Wheel, {Triangle({-30.0, -30.0, 0.0}, {30.0, -30.0, 0.0}, {0.0, 30.0, 0.0})}, NoBase());
    const FKorvathMeshContactCache& Cache = Solver.Cache;
    // Both ends of the cell range are inclusive, hence the + 1 on each side.
    const std::size_t Cells =
        static_cast<std::size_t>((Cache.CellMaxX - Cache.CellMinX + 1) * (Cache.CellMaxY - Cache.CellMinY + 1));
    ASSERT_EQ(Cache.Columns.size(), Cells);
    // Holds the input number of the triangle when one flat triangle covers the patch, and -1
    // otherwise, as the refined cases below expect.
    EXPECT_EQ(Cache.FlatPatchTriangle, 0);
    for (const FKorvathMeshColumn& Column : Cache.Columns)
    {
        const auto [J, I] = CellOf(Column.X, Column.Y);
        EXPECT_NEAR(Column.X, (J + 0.5) * Cell, 1e-12);
        EXPECT_NEAR(Column.Y, (I + 0.5) * Cell, 1e-12);
        EXPECT_DOUBLE_EQ(Column.Weight, Cell * Cell);
        ASSERT_EQ(Column.Intervals.size(), 1u);
        EXPECT_EQ(Column.Intervals[0].Top, 0.0);
    }
}

TEST(KorvathMeshContactColumns, RefinedCellsWeighTheClippedArea)
{
    struct FCase
    {
        const char* Name;
        FKorvathContactTriangle Tri;
    };
    // Each triangle leaves some cells under the wheel only partly covered: by one long edge, by a
    // corner, or by a strip about 1 to 3 cm wide that can run through a cell without touching its
    // centre.
    const FCase Cases[] = {
        {"edge across the footprint", Triangle({-3.0, -3.0, 0.0}, {0.37, -3.0, 0.0}, {0.13, 3.0, 0.0})},
        {"corner under the wheel", Triangle({0.21, 0.03, 0.0}, {3.0, 0.05, 0.0}, {0.3, 3.0, 0.0})},
        {"sliver", Triangle({-3.0, 0.101, 0.0}, {3.0, 0.113, 0.0}, {3.0, 0.127, 0.0})},
    };
    for (const FCase& Case : Cases)
    {
        FSolver Solver;
        Solver.Solve(Wheel, {Case.Tri}, NoBase());
        const FKorvathMeshContactCache& Cache = Solver.Cache;
        EXPECT_EQ(Cache.FlatPatchTriangle, -1) << Case.Name;
        std::map<std::pair<std::int64_t, std::int64_t>, double> Weights;
        std::size_t Refined = 0;
        for (const FKorvathMeshColumn& Column : Cache.Columns)
        {
            // A refined cell may hold several columns, so only the sum of their weights can be
            // compared with an area.
            Weights[CellOf(Column.X, Column.Y)] += Column.Weight;
            Refined += Column.Weight < Cell * Cell ? 1 : 0;
        }
        // Without a partly covered cell, the comparison below would test whole cells only.
        EXPECT_GT(Refined, 0u) << Case.Name;
        for (std::int64_t I = Cache.CellMinY; I <= Cache.CellMaxY; ++I)
        {
            for (std::int64_t J = Cache.CellMinX; J <= Cache.CellMaxX; ++J)
            {
                // Looking up a cell without columns creates a weight of 0.0, so cells the triangle
                // misses are compared with a clipped area of zero instead of being skipped.
                EXPECT_NEAR((Weights[{J, I}]), ClippedArea(Case.Tri, J, I), 1e-15)
                    << Case.Name << " " << J << ", " << I;
            }
        }
    }
}

TEST(KorvathMeshContactColumns, OverlappingSlabsCountOnceWithTheLowerNumberFirst)
{
    FSolver Solver;
    // The first slab fills z from -0.2 to 0 and the second from -0.07 to 0.03. They overlap
    // between -0.07 and 0; that part stays with triangle 0, which leaves triangle 1 with 0 to
    // 0.03. The base at -0.5 lies below both, so the lower slab does not rest on it.
    Solver.Solve(Wheel,
                 {Triangle({-3.0, -3.0, 0.0}, {3.0, -3.0, 0.0}, {0.0, 3.0, 0.0}, 0.2),
                  Triangle({-3.0, -3.0, 0.03}, {3.0, -3.0, 0.03}, {0.0, 3.0, 0.03}, 0.1)},
                 BaseAt(-0.5));
    ASSERT_FALSE(Solver.Cache.Columns.empty());
    for (const FKorvathMeshColumn& Column : Solver.Cache.Columns)
    {
        ASSERT_EQ(Column.Intervals.size(), 2u);
        EXPECT_EQ(Column.Intervals[0].InputTriangle, 0u);
        EXPECT_NEAR(Column.Intervals[0].Bottom, -0.2, 1e-15);
        EXPECT_NEAR(Column.Intervals[0].Top, 0.0, 1e-15);
        EXPECT_EQ(Column.Intervals[1].InputTriangle, 1u);
        EXPECT_NEAR(Column.Intervals[1].Bottom, 0.0, 1e-15);
        EXPECT_NEAR(Column.Intervals[1].Top, 0.03, 1e-15);
        EXPECT_FALSE(Column.Intervals[0].bRestsOnGround);
    }
}

TEST(KorvathMeshContactColumns, CreaseCellsComeBackFromTheCellResultCache)
{
    FCrease Crease;
    // The ranges are 15 cells by 7 and differ by one column of cells, so 14 of the 15 columns are
    // common to both solves.
    const FKorvathMeshCellRange First{0, -3, 14, 3};
    const FKorvathMeshCellRange Shifted{1, -3, 15, 3};
    FSolver Cached;
    const FKorvathSurfaceSample Base = BaseAt(-1.0);
    Cached.Solve(Wheel, Crease.Tris, Base, {0.0, 1.0, 0.0}, Cell, &First);
    ASSERT_NE(Cached.Cache.CellCache, nullptr);
    const std::uint64_t Inserts = Cached.Cache.CellCache->Inserts;
    EXPECT_GT(Inserts, 0u);
    const FKorvathCourseVector Moved = Wheel + FKorvathCourseVector{0.04, 0.0, 0.0};
    const FKorvathWheelContactResult Hit = Cached.Solve(Moved, Crease.Tris, Base, {0.0, 1.0, 0.0}, Cell, &Shifted);
    // Both solves missed as whole sets, so the hits counted next can only come from single cells.
    EXPECT_EQ(Cached.Counters.Misses, 2u);
    EXPECT_GT(Cached.Cache.CellCache->Hits, 0u);

    // The same call without a cache computes every cell afresh and must agree exactly.
    FKorvathWheelContactResult Fresh;
    FKorvathCourseVector Axis{0.0, 1.0, 0.0};
    // The null pointers leave out the caches, while range and inputs stay those of the second
    // cached solve.
    SolveWheelMeshContact(Fresh, Moved, Axis, Radius, Width, Base, Crease.Tris, Cell, nullptr, nullptr, &Shifted,
                          nullptr);
    // Two results without contact would also be equal, so a real contact is required first.
    ASSERT_GT(Fresh.Depth, 0.0);
    // Compared without a tolerance: a stored cell has to give back the same bits as a computed
    // one.
    EXPECT_EQ(Hit.Depth, Fresh.Depth);
    EXPECT_EQ(Hit.DepthGradient, Fresh.DepthGradient);
    EXPECT_EQ(Hit.ContactPoint, Fresh.ContactPoint);
}

TEST(KorvathMeshContactColumns, SourcedCellsAreKeyedByTheRoundingMode)
{
    // A course crease with a resting body beside it: a set with several patches and a source.
    FCrease Crease;
    std::vector<FKorvathContactTriangle> Tris = Crease.Tris;
    const int Body = 0;
    Tris.push_back(Triangle({0.25, -0.05, 0.02}, {0.35, -0.05, 0.02}, {0.35, 0.0, 0.02}, 0.02, &Body));
    FSolver Solver;
    const FKorvathSurfaceSample Base = BaseAt(-1.0);
    Solver.Solve(Wheel, Tris, Base);
    ASSERT_NE(Solver.Cache.CellCache, nullptr);
    const std::uint64_t Hits = Solver.Cache.CellCache->Hits;
    // A different set over the same cells reuses the cells' columns, except under another rounding mode.
    Tris.back().V2.Y += 0.001;
    Solver.Solve(Wheel, Tris, Base);
    Tris.back().V2.Y -= 0.001;
    const std::uint64_t HitsAfterRebuild = Solver.Cache.CellCache->Hits;
    EXPECT_GT(HitsAfterRebuild, Hits);
    const int Saved = std::fegetround();
    // Set before the rounding mode changes, so the coordinate itself is rounded as usual. With 2
    // mm, the third set differs from both earlier ones.
    Tris.back().V2.Y += 0.002;
    std::fesetround(FE_UPWARD);
    Solver.Solve(Wheel, Tris, Base);
    // The rounding mode belongs to the thread, so it is put back straight after the solve, before
    // it can affect the checks or later tests.
    std::fesetround(Saved);
    EXPECT_EQ(Solver.Cache.CellCache->Hits, HitsAfterRebuild);
}

TEST(KorvathMeshContactColumns, TheSlabLeavesOutExactlyTheCellsWhollyBeyondIt)
{
    // Headings with every sign of the two plan components, a zero one, and a cambered axis.
    struct FCase
    {
        const char* Name;
        FKorvathCourseVector Axis;
    };
    // Each axis has unit length; for the cambered one, 0.09 + 0.81 + 0.09 = 0.99 gives the
    // divisor.
    const FCase Cases[] = {{"along y", {0.0, 1.0, 0.0}},
                           {"along x", {1.0, 0.0, 0.0}},
                           {"against y", {0.0, -1.0, 0.0}},
                           {"first quadrant", {0.6, 0.8, 0.0}},
                           {"second quadrant", {-0.6, 0.8, 0.0}},
                           {"fourth quadrant", {0.8, -0.6, 0.0}},
                           {"third quadrant", {-std::sqrt(0.5), -std::sqrt(0.5), 0.0}},
                           {"cambered", {0.3 / std::sqrt(0.99), 0.9 / std::sqrt(0.99), 0.3 / std::sqrt(0.99)}}};
    FCrease Crease;
    std::size_t LeftOut = 0;
    for (const FCase& Case : Cases)
    {
        FSolver Solver;
        Solver.Solve(Wheel, Crease.Tris, BaseAt(-1.0), Case.Axis);
        const FKorvathMeshContactCache& Cache = Solver.Cache;
        // The flags are compared with the slab bounds below, which means something only if the
        // solve used the slab.
        ASSERT_TRUE(Cache.UseSlab) << Case.Name;
        // Runs on across rows, because the flags are stored row by row with x changing fastest.
        std::size_t Index = 0;
        for (std::int64_t I = Cache.CellMinY; I <= Cache.CellMaxY; ++I)
        {
            for (std::int64_t J = Cache.CellMinX; J <= Cache.CellMaxX; ++J, ++Index)
            {
                const double X0 = static_cast<double>(J) * Cell;
                const double Y0 = static_cast<double>(I) * Cell;
                // A cell is left out if it lies wholly beyond either pair of bounds, along the
                // wheel's axis or along its forward direction. The equality with bOutside checks
                // both errors: dropping a cell that is needed and sampling one that is not.
                const bool bOutside = CellOutsideSlab(Cache.SlabAxis.X, Cache.SlabAxis.Y, X0, Y0, Cell,
                                                      Cache.SlabAxisMin, Cache.SlabAxisMax) ||
                                      CellOutsideSlab(Cache.SlabForward.X, Cache.SlabForward.Y, X0, Y0, Cell,
                                                      Cache.SlabForwardMin, Cache.SlabForwardMax);
                EXPECT_EQ((Cache.CellSampleFlags[Index] & KorvathCellSampled) == 0, bOutside)
                    << Case.Name << " cell " << J << ", " << I;
                LeftOut += bOutside ? 1 : 0;
            }
        }
    }
    // Guards against bounds so wide that no heading ever leaves out a cell.
    EXPECT_GT(LeftOut, 0u);
}

namespace
{
// A road from (-0.6, -0.6) m of Columns x Rows rectangles of SideX x SideY m, each split along its diagonal,
// rising 5 mm a vertex beyond vertex column FoldColumn and beyond vertex row FoldRow, owned by a course index,
// every vertex shared exactly. By default 5 cm squares folding upwards at x = 0.3 m.
struct FFoldRoad
{
    std::vector<FKorvathCourseTriangle> Course;
    std::shared_ptr<FKorvathCourseTriangleIndex> Index;
    std::vector<FKorvathContactTriangle> Tris;

    // With the defaults the road reaches x = 1.0 and y = 0.6, and the fold lies at -0.6 + 18 *
    // 0.05 = 0.3. A fold index of 1000 is beyond the last vertex and so means no fold in that
    // direction.
    explicit FFoldRoad(double SideX = 0.05, double SideY = 0.05, int Columns = 32, int Rows = 24, int FoldColumn = 18,
                       int FoldRow = 1000)
    {
        // Neighbouring triangles get a common vertex from the same expression with the same
        // indices, which makes its coordinates equal to the last bit.
        const auto Vertex = [&](int J, int I) -> FKorvathCourseVector
        {
            return {-0.6 + SideX * J, -0.6 + SideY * I,
                    (J > FoldColumn ? 0.005 * (J - FoldColumn) : 0.0) + (I > FoldRow ? 0.005 * (I - FoldRow) : 0.0)};
        };
        const auto Add =
            [&](const FKorvathCourseVector& A, const FKorvathCourseVector& B, const FKorvathCourseVector& C)
        {
            FKorvathCourseTriangle& T = Course.emplace_back();
            T.V0 = A;
            T.V1 = B;
            T.V2 = C;
        };
        for (int I = 0; I < Rows; ++I)
        {
            for (int J = 0; J < Columns; ++J)
            {
                Add(Vertex(J, I), Vertex(J + 1, I), Vertex(J + 1, I + 1));
                Add(Vertex(J, I), Vertex(J + 1, I + 1), Vertex(J, I + 1));
            }
        }
        Index = BuildCourseTriangleIndex(Course);
        for (std::size_t K = 0; K < Course.size(); ++K)
        {
            FKorvathContactTriangle& T = Tris.emplace_back(Triangle(Course[K].V0, Course[K].V1, Course[K].V2));
            T.Owner = Index.get();
            T.TriangleIndex = K;
        }
    }

    // The triangles, in their order, whose plan box meets the cells of Range with a margin of three cells, less
    // those Skip names.
    std::vector<FKorvathContactTriangle> Region(const FKorvathMeshCellRange& Range, bool (*Skip)(std::size_t)) const
    {
        std::vector<FKorvathContactTriangle> Out;
        for (std::size_t K = 0; K < Tris.size(); ++K)
        {
            const FKorvathContactTriangle& T = Tris[K];
            const double MinX = std::min({T.V0.X, T.V1.X, T.V2.X});
            const double MaxX = std::max({T.V0.X, T.V1.X, T.V2.X});
            const double MinY = std::min({T.V0.Y, T.V1.Y, T.V2.Y});
            const double MaxY = std::max({T.V0.Y, T.V1.Y, T.V2.Y});
            // The upper bounds use + 4 because the last cell is inclusive: its far edge is at MaxX
            // + 1, and three cells of margin follow.
            if (MaxX >= (Range.MinX - 3) * Cell && MinX <= (Range.MaxX + 4) * Cell && MaxY >= (Range.MinY - 3) * Cell &&
                MinY <= (Range.MaxY + 4) * Cell && (Skip == nullptr || !Skip(K)))
            {
                // The copy keeps its TriangleIndex in the whole road, although its position in Out
                // depends on the range and on Skip.
                Out.push_back(T);
            }
        }
        return Out;
    }
};

} // namespace

TEST(KorvathMeshContactColumns, ARebuildTakesInteriorCellsFromTheOverlappingSetOnlyWhereTheyAreProvablyTheSame)
{
    // Each step rebuilds over other triangles, taking cells from the set it displaces; the set must equal a fresh
    // build, whatever it took.
    struct FStep
    {
        const char* Name;
        FKorvathMeshCellRange Range;
        bool (*Skip)(std::size_t); // triangles of the road left out
        bool bMoved;               // one triangle of the shared cells lies a nanometre higher
        bool bTakes;               // some cell comes from the displaced set
    };
    // Triangle 796 lies under the cells of the steps around it, at x 0.1 to 0.15 m; that column of squares
    // cuts the road across.
    const auto Hole = [](std::size_t K) { return K == 796; };
    // A row of 32 squares has 64 triangles, so K % 64 / 2 is the square's column. For 796 that is
    // 28 / 2 = 14, and 796 / 64 = 12 is its row; Strip removes column 14 from every row.
    const auto Strip = [](std::size_t K) { return K % 64 / 2 == 14; };
    // The order matters: each step takes cells from the set left by the one before, so moving or
    // inserting a step changes what bTakes must say. The last range starts at cell 10, right after
    // the previous one ends at 9.
    const FStep Steps[] = {
        {"first", {-5, -4, 4, 3}, nullptr, false, false},
        {"grown by a tile column", {-5, -4, 9, 3}, nullptr, false, true},
        {"shrunk at the front", {-5, -4, 6, 3}, nullptr, false, true},
        {"shrunk at the back", {0, -4, 6, 3}, nullptr, false, true},
        {"a hole opens under the cells", {0, -4, 6, 3}, Hole, false, true},
        {"the hole closes, grown by a row and columns", {0, -4, 9, 8}, nullptr, false, true},
        {"a strip cut across splits the road", {0, -4, 9, 8}, Strip, false, false},
        {"the strip closes: one patch pairs with two", {0, -4, 9, 8}, Hole, false, false},
        {"one triangle moved", {0, -4, 9, 8}, nullptr, true, false},
        {"no cell shared", {10, -4, 19, 3}, nullptr, false, false},
    };
    const FFoldRoad Road;
    FSolver Rolling;
    for (const FStep& Step : Steps)
    {
        std::vector<FKorvathContactTriangle> Tris = Road.Region(Step.Range, Step.Skip);
        if (Step.bMoved)
        {
            // Changes the copy made for this step, so the road itself stays as built for later
            // steps. Only one triangle's V0 rises, so it no longer matches the neighbours that
            // share that vertex.
            Tris[Tris.size() / 2].V0.Z += 1e-9;
        }
        const FKorvathCourseVector Center{(Step.Range.MinX + Step.Range.MaxX + 1) * Cell / 2.0,
                                          (Step.Range.MinY + Step.Range.MaxY + 1) * Cell / 2.0, Radius - 0.01};
        // Rolling lives through all steps and so has a set to displace, while Fresh is new each
        // time and has none.
        Rolling.Solve(Center, Tris, NoBase(), {0.0, 1.0, 0.0}, Cell, &Step.Range);
        FSolver Fresh;
        Fresh.Solve(Center, Tris, NoBase(), {0.0, 1.0, 0.0}, Cell, &Step.Range);
        ASSERT_TRUE(Rolling.Cache.bSampledWithCellCache) << Step.Name;
        // The count covers the latest rebuild alone, since steps that take nothing follow steps
        // that do.
        EXPECT_EQ(Rolling.Cache.OverlapCellsTaken > 0, Step.bTakes) << Step.Name;
        EXPECT_EQ(Fresh.Cache.OverlapCellsTaken, 0u) << Step.Name;
        ExpectSameColumns(Rolling.Cache, Fresh.Cache, Step.Name);
    }
    // Every step has to rebuild; a set reused whole would skip the path under test.
    EXPECT_EQ(Rolling.Counters.Misses, std::size(Steps));
}

TEST(KorvathMeshContactColumns, ARunOfLentCellsEndsWithItsOwnRow)
{
    // Cells of 1.6 m x 0.3 m rectangles, folding along y = 0, list the same two triangles over a whole row and
    // beyond: a run carried past the end of a row would lend the next row's cells another place's columns. The
    // wide range's region holds one row of rectangles more than the narrow one's.
    const FFoldRoad Road(1.6, 0.3, 2, 4, 1000, 2);
    // Rows are 15 cells long in the wide range and 12 in the narrow one. After the last narrow
    // cell of a row, the wide set goes on with three more cells of that row, while the narrow set
    // starts its next row.
    const FKorvathMeshCellRange Wide{-5, -4, 9, 10};
    const FKorvathMeshCellRange Narrow{-5, -4, 6, 3};
    FSolver Rolling;
    // The wide range comes first so that its set is the one the narrow solve displaces and takes
    // cells from.
    for (const FKorvathMeshCellRange* Range : {&Wide, &Narrow})
    {
        const std::vector<FKorvathContactTriangle> Tris = Road.Region(*Range, nullptr);
        const FKorvathCourseVector Center{0.0, 0.0, Radius - 0.01};
        Rolling.Solve(Center, Tris, NoBase(), {0.0, 1.0, 0.0}, Cell, Range);
        FSolver Fresh;
        Fresh.Solve(Center, Tris, NoBase(), {0.0, 1.0, 0.0}, Cell, Range);
        ASSERT_TRUE(Rolling.Cache.bSampledWithCellCache);
        ExpectSameColumns(Rolling.Cache, Fresh.Cache, Range == &Wide ? "wide" : "narrow");
    }
    // Read after the loop, so it speaks for the narrow solve; with no cell taken, the match above
    // would say nothing about runs.
    EXPECT_GT(Rolling.Cache.OverlapCellsTaken, 0u);
}
