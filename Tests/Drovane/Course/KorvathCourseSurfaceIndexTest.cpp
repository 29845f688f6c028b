/*
 * Checks the search structures over a course's top triangles: the bounding tree, the grid of 0.1 m
 * cells with its finer sub-cells, and the triangle adjacency with its edge ids. Some tests walk
 * the shared surfaces of the real courses and verify rules that must hold throughout. Others build
 * small surfaces by hand, where counts, heights and neighbours can be worked out on paper. A
 * hand-built surface needs its layout, coarse cell counts and triangles in place before the
 * indexes are built.
 */
#include "Drovane/Course/KorvathCourseSurfaceIndex.h"

#include "CourseSurfaceFixtures.h"
#include "Drovane/Course/KorvathCenterline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <span>

namespace
{
const EKorvathCourseKind Kinds[] = {EKorvathCourseKind::Exhibition, EKorvathCourseKind::BasicTest,
                                    EKorvathCourseKind::ObstacleCourse};

std::int32_t FirstPointOfSection(const FKorvathCourseLayout& Layout, std::int32_t Section)
{
    const FKorvathCenterline& Points = GetCourseCenterline(Layout);
    for (std::size_t I = 0; I + 1 < Points.size(); ++I)
    {
        if (Points[I].Section == Section)
        {
            return static_cast<std::int32_t>(I);
        }
    }
    return -1;
}

// A span has no comparison operator, so the elements are copied into a vector that EXPECT_EQ can
// compare.
std::vector<std::int32_t> ListOf(std::span<const std::int32_t> List)
{
    return {List.begin(), List.end()};
}

// A surface of hand-placed top triangles, indexed like a built one.
FKorvathCourseSurface MakeSurface(const FKorvathCourseLayout& Layout,
                                  const std::vector<std::array<FKorvathCourseVector, 3>>& Triangles,
                                  std::int32_t Segment)
{
    FKorvathCourseSurface Surface;
    Surface.Layout = &Layout;
    // Truncating and adding one also covers the far edge: MinY -65 and MaxY 70 give 136 cells.
    Surface.CoarseCellCountX = static_cast<std::int32_t>(Layout.MaxX - Layout.MinX) + 1;
    Surface.CoarseCellCountY = static_cast<std::int32_t>(Layout.MaxY - Layout.MinY) + 1;
    for (const auto& T : Triangles)
    {
        AddCourseTriangle(Surface, T[0], T[1], T[2], 0, Segment, true);
    }
    // Both indexes describe the triangles present at this moment, so any triangle must be added
    // before this step.
    BuildCourseSurfaceIndex(Surface);
    MarkIsolatedTriangles(Surface);
    Surface.TriangleIndex = BuildCourseTriangleIndex(Surface.TopTriangles);
    return Surface;
}

// Small triangles inside one 0.1 m cell at (X, Y).
std::vector<std::array<FKorvathCourseVector, 3>> TrianglesInCell(int Count, double X, double Y)
{
    std::vector<std::array<FKorvathCourseVector, 3>> Triangles;
    for (int I = 0; I < Count; ++I)
    {
        // Each triangle lies 0.1 above the one before, so the last is the highest: four triangles
        // reach 0.3.
        const double Z = 0.1 * I;
        Triangles.push_back({FKorvathCourseVector{X + 0.01, Y + 0.01, Z}, FKorvathCourseVector{X + 0.05, Y + 0.01, Z},
                             FKorvathCourseVector{X + 0.01, Y + 0.05, Z}});
    }
    return Triangles;
}
} // namespace

// Every triangle sits once in a leaf of up to 12 whose bounds hold its widened bounds; an inner node's group holds
// 2 to 4 children within its bounds, the rest of the group empty; a walk meets the leaves from the end of the tree
// order to its start, as a walk of the binary tree that visits the right half first.
TEST(CourseSurfaceIndex, TreeHoldsEveryTriangleOnceInSmallLeaves)
{
    for (const EKorvathCourseKind Kind : Kinds)
    {
        const FKorvathCourseSurface& Surface = SharedCourseSurface(Kind);
        const std::vector<FKorvathBvhNode>& Nodes = Surface.BvhNodes;
        std::vector<int> Seen(Surface.TopTriangles.size(), 0);
        std::vector<int> Reached(Nodes.size(), 0);
        std::vector<std::int32_t> LeafStarts;
        // A stack of nodes still to visit, starting from the root at index 0.
        std::vector<std::size_t> Pending{0};
        // The root belongs to no group, so it is counted by hand to let the final check expect one
        // for each node.
        Reached[0] = 1;
        while (!Pending.empty())
        {
            const FKorvathBvhNode& Node = Nodes[Pending.back()];
            Pending.pop_back();
            // A count of zero marks an inner node, whose First is the start of its child group. In
            // a leaf, First is a position in BvhOrder.
            if (Node.Count == 0)
            {
                ASSERT_TRUE(Node.Children >= 2 && Node.Children <= KorvathBvhGroupSize) << Surface.Layout->Id;
                // Running backwards pushes the first child last, so it is popped next. With two
                // children, slots 3 and 2 are checked as empty, then 1 and 0 are pushed.
                for (std::int32_t I = KorvathBvhGroupSize; I-- > 0;)
                {
                    const std::size_t Child = static_cast<std::size_t>(Node.First + I);
                    ASSERT_LT(Child, Nodes.size());
                    const FKorvathBvhNode& C = Nodes[Child];
                    ++Reached[Child];
                    if (I >= Node.Children)
                    {
                        // Empty slots have NaN bounds. Ordered comparisons with NaN are false, so
                        // an overlap test that needs its comparisons to be true cannot accept such
                        // a slot.
                        ASSERT_TRUE(std::isnan(C.MinX) && std::isnan(C.MaxY) && C.Count == 0 && C.Children == 0);
                        continue;
                    }
                    ASSERT_TRUE(C.MinX >= Node.MinX && C.MaxX <= Node.MaxX && C.MinY >= Node.MinY &&
                                C.MaxY <= Node.MaxY);
                    Pending.push_back(Child);
                }
                continue;
            }
            ASSERT_LE(Node.Count, KorvathBvhLeafSize);
            LeafStarts.push_back(Node.First);
            for (std::int32_t I = Node.First; I < Node.First + Node.Count; ++I)
            {
                // BvhOrder turns a position in the tree's order into a triangle number, so the
                // triangles themselves need not be stored in tree order.
                const std::int32_t Triangle = Surface.BvhOrder[static_cast<std::size_t>(I)];
                ++Seen[static_cast<std::size_t>(Triangle)];
                const FKorvathPlanBox Bounds =
                    GetWidenedTriangleBounds(Surface.TopTriangles[static_cast<std::size_t>(Triangle)]);
                ASSERT_TRUE(Bounds.MinX >= Node.MinX && Bounds.MaxX <= Node.MaxX && Bounds.MinY >= Node.MinY &&
                            Bounds.MaxY <= Node.MaxY);
            }
        }
        EXPECT_TRUE(std::all_of(Seen.begin(), Seen.end(), [](int Count) { return Count == 1; })) << Surface.Layout->Id;
        EXPECT_TRUE(std::all_of(Reached.begin(), Reached.end(), [](int Count) { return Count == 1; }))
            << Surface.Layout->Id << ": every node belongs to one group";
        ASSERT_FALSE(LeafStarts.empty());
        // Read in reverse, the starts must ascend, which means the walk met them in descending
        // order. The last leaf met must then start at position 0.
        EXPECT_TRUE(std::is_sorted(LeafStarts.rbegin(), LeafStarts.rend())) << Surface.Layout->Id;
        EXPECT_EQ(LeafStarts.back(), 0);
    }
}

TEST(CourseSurfaceIndex, CellsListTheirTrianglesAndRefineFineSections)
{
    for (const EKorvathCourseKind Kind : Kinds)
    {
        const FKorvathCourseSurface& Surface = SharedCourseSurface(Kind);
        const FKorvathCourseLayout& Layout = *Surface.Layout;
        const FKorvathCenterline& Points = GetCourseCenterline(Layout);
        // Every triangle appears in every cell of its range.
        for (std::size_t I = 0; I < Surface.TopTriangles.size(); I += 53)
        {
            const FKorvathCellRange Range = GetTriangleCellRange(Surface, static_cast<std::int32_t>(I));
            // The range includes both ends, hence the <= in both loops.
            for (std::int32_t Y = Range.Y0; Y <= Range.Y1; ++Y)
            {
                for (std::int32_t X = Range.X0; X <= Range.X1; ++X)
                {
                    const FKorvathSurfaceCell& Cell =
                        Surface.Cells[static_cast<std::size_t>(GetSurfaceCellIndex(Surface, X, Y))];
                    const auto Begin = Surface.CellTriangles.begin() + Cell.First;
                    // A binary search needs ascending triangle numbers, so this relies on the
                    // sorted order of each cell's list as well as on its content.
                    ASSERT_TRUE(std::binary_search(Begin, Begin + Cell.Count, static_cast<std::int32_t>(I)));
                }
            }
        }
        std::size_t Refined = 0;
        for (const FKorvathSurfaceCell& Cell : Surface.Cells)
        {
            bool bFine = false;
            for (std::int32_t I = Cell.First; I < Cell.First + Cell.Count; ++I)
            {
                const FKorvathCourseTriangle& T =
                    Surface.TopTriangles[static_cast<std::size_t>(Surface.CellTriangles[static_cast<std::size_t>(I)])];
                // One triangle from a fine section is enough to make the cell fine. The segment
                // number can index the points directly, since a segment starts at the point of the
                // same number.
                bFine = bFine || IsFineCourseSection(Layout, Points[static_cast<std::size_t>(T.Segment)].Section);
            }
            // The condition is checked both ways: a cell with four or more triangles and a fine
            // one among them must be refined, and no other cell may be.
            ASSERT_EQ(Cell.FirstSubCell >= 0, Cell.Count >= 4 && bFine);
            if (Cell.FirstSubCell < 0)
            {
                continue;
            }
            ++Refined;
            // Sub-cell lists are drawn from the cell's list.
            std::set<std::int32_t> CellSet(Surface.CellTriangles.begin() + Cell.First,
                                           Surface.CellTriangles.begin() + Cell.First + Cell.Count);
            // The sub-cells of one cell are stored as 16 consecutive entries from FirstSubCell on.
            for (int Sub = 0; Sub < 16; ++Sub)
            {
                const FKorvathSurfaceCell& S = Surface.SubCells[static_cast<std::size_t>(Cell.FirstSubCell + Sub)];
                // Refinement stops after one level.
                ASSERT_EQ(S.FirstSubCell, -1);
                for (std::int32_t I = S.First; I < S.First + S.Count; ++I)
                {
                    ASSERT_TRUE(CellSet.count(Surface.SubCellTriangles[static_cast<std::size_t>(I)]));
                }
            }
        }
        // The basic-test course must have no refined cell, the other two at least one.
        EXPECT_EQ(Refined > 0, Kind != EKorvathCourseKind::BasicTest) << Layout.Id;
        // Shows that no sub-cell exists without a refined cell that owns it.
        EXPECT_EQ(Surface.SubCells.size(), 16 * Refined);
    }
}

// Compares the bound stored in a cell with ground heights sampled at random points inside it. The
// bound is a plane taken from the cell's triangles, raised by MaxRise.
TEST(CourseSurfaceIndex, MaxRiseBoundsTheGroundOverEachCell)
{
    for (const EKorvathCourseKind Kind : Kinds)
    {
        const FKorvathCourseSurface& Surface = SharedCourseSurface(Kind);
        const FBruteForceGround Oracle(Surface);
        const FKorvathCourseLayout& Layout = *Surface.Layout;
        // The fixed seed makes a failure repeatable with the same standard library.
        std::mt19937_64 Random(5);
        std::uniform_real_distribution<double> Unit(0.0, 1.0);
        int Checked = 0;
        const std::size_t GridCells = static_cast<std::size_t>(Surface.CellCountX) * Surface.CellCountY;
        for (std::size_t Index = 0; Index < GridCells; Index += 389)
        {
            // Index only enumerates grid positions. The place in storage comes from
            // GetSurfaceCellIndex, so the test does not assume that cells are stored row by row.
            const std::int32_t Column = static_cast<std::int32_t>(Index % Surface.CellCountX);
            const std::int32_t Row = static_cast<std::int32_t>(Index / Surface.CellCountX);
            const FKorvathSurfaceCell& Cell =
                Surface.Cells[static_cast<std::size_t>(GetSurfaceCellIndex(Surface, Column, Row))];
            // A cell without triangles offers nothing to take a reference plane from.
            if (Cell.Count == 0)
            {
                continue;
            }
            const double X0 = Layout.MinX + 0.1 * Column;
            const double Y0 = Layout.MinY + 0.1 * Row;
            const FKorvathTopTrianglePlane Reference = GetCellReferencePlane(
                Surface, std::span(Surface.CellTriangles.data() + Cell.First, static_cast<std::size_t>(Cell.Count)));
            for (int K = 0; K < 8; ++K)
            {
                const double X = X0 + 0.1 * Unit(Random);
                const double Y = Y0 + 0.1 * Unit(Random);
                // The huge height limit lets any triangle count, and the maximum with zero applies
                // the floor where none is hit.
                const double Ground = std::max(0.0, Oracle.Sample(X, Y, 1e300).Height);
                // If the plane stands at 1.0 here and MaxRise is 0.2, the ground may reach 1.2.
                // The extra 1e-9 absorbs rounding.
                ASSERT_LE(Ground, Reference.Z0 + Reference.DzDx * X + Reference.DzDy * Y + Cell.MaxRise + 1e-9)
                    << Layout.Id << " cell " << Index;
            }
            ++Checked;
        }
        // Without this the test could pass by skipping nearly all cells as empty.
        EXPECT_GT(Checked, 100);
    }
}

TEST(CourseSurfaceIndex, RefinementThresholdAndSubCells)
{
    // Obstacle section 1 is a fine section.
    const FKorvathCourseLayout& Layout = GetObstacleCourseLayout();
    const std::int32_t Segment = FirstPointOfSection(Layout, 1);
    // Ten metres from the minimum corner is cell 100 of 0.1 m, the column and row looked up below.
    const double X = Layout.MinX + 10.0;
    const double Y = Layout.MinY + 10.0;
    struct FCase
    {
        int Triangles;
        bool bRefined;
    };
    // Three and four triangles lie on either side of the refinement threshold.
    for (const FCase Case : {FCase{3, false}, FCase{4, true}})
    {
        const FKorvathCourseSurface Surface = MakeSurface(Layout, TrianglesInCell(Case.Triangles, X, Y), Segment);
        const FKorvathSurfaceCell& Cell =
            Surface.Cells[static_cast<std::size_t>(GetSurfaceCellIndex(Surface, 100, 100))];
        EXPECT_EQ(Cell.Count, Case.Triangles);
        EXPECT_EQ(Cell.FirstSubCell >= 0, Case.bRefined) << Case.Triangles << " triangles";
        EXPECT_EQ(Surface.SubCells.size(), Case.bRefined ? 16u : 0u);
        // The samples come from the highest (last) triangle, through the sub-cells too.
        FKorvathSurfaceSampleCache Cache;
        // The point is 0.01 along each leg of 0.04, so it lies inside all the stacked triangles.
        // Four of them give a height of 0.1 * 3 = 0.3.
        EXPECT_NEAR(SampleCourseSurface(Surface, X + 0.02, Y + 0.02, 10.0, nullptr, &Cache).Height,
                    0.1 * (Case.Triangles - 1), 1e-12);
        // Shows which path answered, as the height alone would be the same with or without
        // sub-cells.
        EXPECT_EQ(Cache.bSubCell, Case.bRefined ? 1 : 0);
    }
}

TEST(CourseSurfaceIndex, SmallAndEmptySurfaces)
{
    const FKorvathCourseLayout& Layout = GetBasicTestLayout();
    const FKorvathCourseSurface Empty = MakeSurface(Layout, {}, 0);
    // Without triangles there is not even a root, so a walk must not assume that node 0 exists.
    EXPECT_TRUE(Empty.BvhNodes.empty());
    // The grid exists even for an empty surface; with no cells the loops below would check
    // nothing.
    ASSERT_GT(Empty.CellCountX * Empty.CellCountY, 0);
    for (std::int32_t Row = 0; Row < Empty.CellCountY; ++Row)
    {
        for (std::int32_t Column = 0; Column < Empty.CellCountX; ++Column)
        {
            const FKorvathSurfaceCell& Cell =
                Empty.Cells[static_cast<std::size_t>(GetSurfaceCellIndex(Empty, Column, Row))];
            ASSERT_TRUE(Cell.FirstSubCell == -1 && Cell.Count == 0) << Column << ", " << Row;
        }
    }
    EXPECT_EQ(Empty.TriangleIndex->Neighbours.Num(), 0u);
    // With no triangle to hit, the floor at height 0 is the ground.
    EXPECT_EQ(SampleCourseSurface(Empty, 1.0, 1.0, 5.0).Height, 0.0);
    EXPECT_EQ(GetMaxSurfaceHeightInBox(Empty, 0.0, 0.0, 3.0, 3.0, 5.0), 0.0);
    EXPECT_TRUE(IsAboveSurfaceInBox(Empty, 0.0, 0.0, 0.05, 0.05, 0.0, 5.0));

    // Thirteen triangles split six and seven.
    std::vector<std::array<FKorvathCourseVector, 3>> Row;
    // Thirteen is one more than a leaf may hold, so the root has to split.
    for (int I = 0; I < 13; ++I)
    {
        Row.push_back({FKorvathCourseVector{I * 1.0, 0, 0}, FKorvathCourseVector{I + 0.5, 0, 0},
                       FKorvathCourseVector{I * 1.0, 0.5, 0}});
    }
    // The root's group: the right half (the last seven of the order) first, then the left, then two empty nodes.
    const FKorvathCourseSurface Split = MakeSurface(Layout, Row, 0);
    // One root and one full group of four, because unused slots take up nodes too.
    ASSERT_EQ(Split.BvhNodes.size(), 5u);
    EXPECT_EQ(Split.BvhNodes[0].Children, 2);
    EXPECT_EQ(Split.BvhNodes[1].Count, 7);
    // The right half covers positions 6 to 12 of the order, the left half positions 0 to 5.
    EXPECT_EQ(Split.BvhNodes[1].First, 6);
    EXPECT_EQ(Split.BvhNodes[2].Count, 6);
    EXPECT_EQ(Split.BvhNodes[2].First, 0);

    // A triangle on a cell border is listed in both cells.
    const double Border = Layout.MinX + 2.0;
    const FKorvathCourseSurface Straddling =
        MakeSurface(Layout,
                    {{FKorvathCourseVector{Border - 0.02, 1, 0}, FKorvathCourseVector{Border, 1, 0},
                      FKorvathCourseVector{Border - 0.02, 1.02, 0}}},
                    0);
    const FKorvathCellRange Range = GetTriangleCellRange(Straddling, 0);
    // Touching the border is enough: the triangle ends exactly on it, yet its range spans two
    // columns.
    EXPECT_EQ(Range.X1 - Range.X0, 1);
}

TEST(CourseSurfaceIndex, TiesGoToTheLaterTriangle)
{
    const FKorvathCourseLayout& Layout = GetBasicTestLayout();
    // Two coplanar triangles over the same place; the second carries another normal once tilted by its winding.
    FKorvathCourseSurface Surface;
    // Set up by hand because MakeSurface gives all its triangles surface kind 0, while here the
    // kinds tell which triangle won.
    Surface.Layout = &Layout;
    Surface.CoarseCellCountX = static_cast<std::int32_t>(Layout.MaxX - Layout.MinX) + 1;
    Surface.CoarseCellCountY = static_cast<std::int32_t>(Layout.MaxY - Layout.MinY) + 1;
    AddCourseTriangle(Surface, {0, 0, 0.5}, {1, 0, 0.5}, {0, 1, 0.5}, 3, 0, true);
    AddCourseTriangle(Surface, {0, 0, 0.5}, {1, 0, 0.5}, {0, 1, 0.5}, 9, 0, true);
    // A triangle whose top is exactly the floor height.
    AddCourseTriangle(Surface, {2, 2, 0}, {3, 2, 0}, {2, 3, 0}, 8, 0, true);
    BuildCourseSurfaceIndex(Surface);
    MarkIsolatedTriangles(Surface);
    Surface.TriangleIndex = BuildCourseTriangleIndex(Surface.TopTriangles);
    EXPECT_EQ(SampleCourseSurface(Surface, 0.2, 0.2, 1.0).SurfaceKind, 9);
    // The height limit is inclusive: a triangle at exactly 0.5 still counts, while a limit of
    // 0.4999 drops both and leaves the floor's kind 0.
    EXPECT_EQ(SampleCourseSurface(Surface, 0.2, 0.2, 0.5).SurfaceKind, 9);
    EXPECT_EQ(SampleCourseSurface(Surface, 0.2, 0.2, 0.4999).SurfaceKind, 0);
    // A triangle level with the floor wins over it, so its surface kind is not lost.
    EXPECT_EQ(SampleCourseSurface(Surface, 2.2, 2.2, 1.0).SurfaceKind, 8);
    // The two triangles share all three edges, yet the neighbour is listed once.
    EXPECT_EQ(ListOf(Surface.TriangleIndex->Neighbours[1]), std::vector<std::int32_t>{0});
}

TEST(CourseSurfaceIndex, AdjacencyWeldsNearVerticesAndSharesEdgeIds)
{
    const FKorvathCourseLayout& Layout = GetBasicTestLayout();
    const FKorvathCourseSurface Surface = MakeSurface(
        Layout,
        {{FKorvathCourseVector{0, 0, 0}, FKorvathCourseVector{1, 0, 0}, FKorvathCourseVector{0, 1, 0}},
         {FKorvathCourseVector{1, 0, 0}, FKorvathCourseVector{1, 1, 0}, FKorvathCourseVector{0, 1, 0}},
         // shares (1, 1) exactly and (1, 0) only within 1e-8 m
         {FKorvathCourseVector{1 + 5e-9, 0, 0}, FKorvathCourseVector{2, 0, 0}, FKorvathCourseVector{1, 1, 0}},
         // shares one vertex only
         {FKorvathCourseVector{2, 0, 0}, FKorvathCourseVector{3, 0, 0}, FKorvathCourseVector{3, 1, 0}}},
        0);
    const FKorvathCourseTriangleIndex& Index = *Surface.TriangleIndex;
    EXPECT_EQ(ListOf(Index.Neighbours[0]), std::vector<std::int32_t>{1});
    // The link to triangle 2 depends on welding: its corner at 1 + 5e-9 must count as the same
    // vertex as the one at 1, or the two would share only (1, 1).
    EXPECT_EQ(ListOf(Index.Neighbours[1]), (std::vector<std::int32_t>{0, 2}));
    EXPECT_EQ(ListOf(Index.Neighbours[2]), std::vector<std::int32_t>{1});
    // Meeting triangle 2 at the single point (2, 0) does not make a neighbour; a whole edge is
    // needed.
    EXPECT_TRUE(Index.Neighbours[3].empty());
    // Triangles 0 and 1 share the edge (1, 0)-(0, 1), run in opposite directions.
    EXPECT_EQ(Index.Edges[0].EdgeIds[1], Index.Edges[1].EdgeIds[2]);
    // Bit K of the flags belongs to edge K and tells its direction, so the two sides of the shared
    // edge must differ.
    EXPECT_NE((Index.Edges[0].EdgeFlags >> 1) & 1, (Index.Edges[1].EdgeFlags >> 2) & 1);
    EXPECT_EQ(Index.Edges[0].bNormalValid, 1);
    EXPECT_EQ(Index.Edges[0].Normal, (FKorvathCourseVector{0, 0, 1}));
    std::set<std::int32_t> Ids;
    for (const FKorvathTriangleEdgeRecord& Record : Index.Edges)
    {
        Ids.insert(Record.EdgeIds.begin(), Record.EdgeIds.end());
    }
    // Four triangles have 12 edge sides, of which two pairs are shared, leaving 10 ids from 0 to
    // 9. A gap in the numbering would make the highest id plus one exceed the number of distinct
    // ids.
    EXPECT_EQ(*Ids.rbegin() + 1, static_cast<std::int32_t>(Ids.size())) << "ids are dense, in order of first sight";
    EXPECT_EQ(Index.Edges[0].EdgeIds[0], 0);
}

// Every leaf's bounds on its triangles' solids and every coded plan bound hold on the side they claim, on every
// course.
TEST(CourseSurfaceIndex, LeafBoundsAndPlanCodesHold)
{
    for (const EKorvathCourseKind Kind :
         {EKorvathCourseKind::Exhibition, EKorvathCourseKind::BasicTest, EKorvathCourseKind::ObstacleCourse})
    {
        const FKorvathCourseSurface& Surface = SharedCourseSurface(Kind);
        ASSERT_EQ(Surface.BvhPlanCodes.size(), Surface.BvhOrder.size());
        for (const FKorvathBvhNode& Node : Surface.BvhNodes)
        {
            // The scale turns a distance from the node's minimum into code units, so a code has
            // meaning only together with the bounds of its own leaf.
            const double ScaleX = GetBvhPlanCodeScale(Node.MinX, Node.MaxX);
            const double ScaleY = GetBvhPlanCodeScale(Node.MinY, Node.MaxY);
            // The test on Node.Count skips inner nodes, whose First refers to nodes instead of the
            // order.
            for (std::int32_t I = Node.First; Node.Count > 0 && I < Node.First + Node.Count; ++I)
            {
                const std::int32_t Triangle = Surface.BvhOrder[static_cast<std::size_t>(I)];
                const FKorvathCourseTriangle& T = Surface.TopTriangles[static_cast<std::size_t>(Triangle)];
                const FKorvathTopTrianglePlane& Plane = Surface.TrianglePlanes[static_cast<std::size_t>(Triangle)];
                // TopFloor counts steps of 1/512 and is a lower bound on the highest corner of
                // each triangle in the leaf. A value of 256 promises at least 0.5, and zero
                // promises nothing.
                if (Node.TopFloor > 0)
                {
                    ASSERT_LE(Node.TopFloor / 512.0, std::max({T.V0.Z, T.V1.Z, T.V2.Z})) << Surface.Layout->Id;
                }
                // BottomCeiling counts steps of 1/32 and is an upper bound on the underside, taken
                // as the lowest corner less the thickness and not below zero. A value of 32 means
                // at most 1.0, and 255 makes no claim.
                if (Node.BottomCeiling < 255)
                {
                    ASSERT_GE(Node.BottomCeiling / 32.0,
                              std::max(std::min({T.V0.Z, T.V1.Z, T.V2.Z}) - Plane.Thickness, 0.0));
                }
                // Depth 0 or 1 states that the whole leaf shares one thickness, 1e100 or 0.32.
                // Larger values leave it open.
                if (Node.Depth < 2)
                {
                    ASSERT_EQ(Plane.Thickness, Node.Depth == 0 ? 1e100 : 0.32);
                }
                const FKorvathBvhPlanCodes& Code = Surface.BvhPlanCodes[static_cast<std::size_t>(I)];
                if (!HasPlane(Plane))
                {
                    // A minimum of 255 with a maximum of 0 is an inverted, empty range, which
                    // marks a triangle without a plane.
                    ASSERT_TRUE(Code.MinX == 255 && Code.MaxX == 0 && Code.MinY == 255 && Code.MaxY == 0);
                    continue;
                }
                const double FMinX = (Plane.MinX - Node.MinX) * ScaleX;
                const double FMaxX = (Plane.MaxX - Node.MinX) * ScaleX;
                const double FMinY = (Plane.MinY - Node.MinY) * ScaleY;
                const double FMaxY = (Plane.MaxY - Node.MinY) * ScaleY;
                // Minimum codes round down and maximum codes round up, so the coded box never cuts
                // into the real one: 12.3 becomes 12, and 40.2 becomes 41. The code must also lie
                // within one unit of the value, except at the clamped ends, 255 for a minimum and
                // 0 for a maximum.
                ASSERT_TRUE(Code.MinX <= FMinX && (Code.MinX == 255 || FMinX < Code.MinX + 1.0)) << Triangle;
                ASSERT_TRUE(Code.MinY <= FMinY && (Code.MinY == 255 || FMinY < Code.MinY + 1.0)) << Triangle;
                ASSERT_TRUE(Code.MaxX >= FMaxX && (Code.MaxX == 0 || FMaxX > Code.MaxX - 1.0)) << Triangle;
                ASSERT_TRUE(Code.MaxY >= FMaxY && (Code.MaxY == 0 || FMaxY > Code.MaxY - 1.0)) << Triangle;
            }
        }
    }
}
