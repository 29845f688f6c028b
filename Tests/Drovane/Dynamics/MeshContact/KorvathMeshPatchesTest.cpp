/*
 * Checks how contact triangles are joined into patches, and how patch boundaries are rasterised
 * into cell masks. The joining tests make a flat course grid, run it through a helper that fills a
 * cache and builds its patches, and then compare the cache with known counts or with a second
 * cache. Caches and triangles hold plain pointers into the grid data, so the grid must outlive
 * them. The mask test needs no grid: it gives one segment as a boundary and compares the masks,
 * cell by cell, with a direct segment-against-box test.
 */
#include "Drovane/Dynamics/MeshContact/KorvathMeshPatches.h"

#include "Drovane/Course/KorvathCourseTriangle.h"
#include "Drovane/Course/KorvathCourseTriangleIndex.h"
#include "Drovane/Dynamics/MeshContact/KorvathTrianglePlane.h"
#include "Drovane/Dynamics/MeshContactTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

using namespace MeshContactTest;

namespace
{
// A flat grid of Count x Count squares of side 0.1 m as course triangles, with their adjacency index, and the
// contact triangles that refer to its rows.
struct FCourseGrid
{
    // Keeps the index alive for the raw Owner pointers in Tris. Copies of those triangles hold the
    // same pointers without sharing ownership.
    std::shared_ptr<FKorvathCourseTriangleIndex> Index;
    std::vector<FKorvathContactTriangle> Tris;
};

FCourseGrid MakeCourseGrid(int Count)
{
    std::vector<FKorvathContactTriangle> Flat;
    for (int I = 0; I < Count; ++I)
    {
        for (int J = 0; J < Count; ++J)
        {
            AddSquare(Flat, 0.1 * J, 0.1 * I, 0.1, 0.0);
        }
    }
    std::vector<FKorvathCourseTriangle> Course(Flat.size());
    for (std::size_t I = 0; I < Flat.size(); ++I)
    {
        Course[I].V0 = Flat[I].V0;
        Course[I].V1 = Flat[I].V1;
        Course[I].V2 = Flat[I].V2;
    }
    FCourseGrid Grid;
    Grid.Index = BuildCourseTriangleIndex(Course);
    Grid.Tris = Flat;
    for (std::size_t I = 0; I < Grid.Tris.size(); ++I)
    {
        // The pointer stays valid when Grid is returned, because the index lives on the heap and
        // the shared pointer travels with the grid.
        Grid.Tris[I].Owner = Grid.Index.get();
        Grid.Tris[I].TriangleIndex = I;
    }
    return Grid;
}

// Fills the cache's mesh triangles from the input as a rebuild does, then joins and bounds them.
void BuildPatches(FKorvathMeshContactCache& Cache, const std::vector<FKorvathContactTriangle>& Tris, bool bHasCellRange)
{
    Cache.MeshTriangles.clear();
    RecycleMeshContactPatches(Cache);
    for (const FKorvathContactTriangle& T : Tris)
    {
        FKorvathMeshTriangle& M = Cache.MeshTriangles.emplace_back();
        // Points into the caller's vector, which must neither go away nor reallocate while the
        // cache is in use.
        M.Triangle = &T;
        // A failed assertion leaves this helper before the patches are built, and the calling test
        // carries on. ASSERT macros also require the function to return void.
        ASSERT_TRUE(ComputeTrianglePlaneAndBox(T, M.Plane));
        M.P0 = {T.V0.X, T.V0.Y};
        M.P1 = {T.V1.X, T.V1.Y};
        M.P2 = {T.V2.X, T.V2.Y};
    }
    BuildMeshPatches(Cache, bHasCellRange);
}

// Compares the containers with ==, so boundary coordinates must match without tolerance.
// CommonOwner is compared by address, so both caches must come from the same grid.
void ExpectSamePatches(const FKorvathMeshContactCache& A, const FKorvathMeshContactCache& B, const char* Name)
{
    // Must be an ASSERT: the loop indexes both caches with the patch count of A.
    ASSERT_EQ(A.Patches.size(), B.Patches.size()) << Name;
    for (std::size_t P = 0; P < A.Patches.size(); ++P)
    {
        EXPECT_EQ(A.Patches[P].Members, B.Patches[P].Members) << Name << ", patch " << P;
        EXPECT_EQ(A.Patches[P].Boundary, B.Patches[P].Boundary) << Name << ", patch " << P;
        EXPECT_EQ(A.Patches[P].bManifold, B.Patches[P].bManifold) << Name << ", patch " << P;
        EXPECT_EQ(A.Patches[P].bCoplanar, B.Patches[P].bCoplanar) << Name << ", patch " << P;
    }
    EXPECT_EQ(A.TrianglePatch, B.TrianglePatch) << Name;
    EXPECT_EQ(A.CommonOwner, B.CommonOwner) << Name;
}
} // namespace

TEST(KorvathMeshPatches, CourseGroupsUpToTheLookupLimitJoinThroughTheirIndex)
{
    struct FCase
    {
        const char* Name;
        int Count;         // squares per side
        bool bOwnerJoined; // the group took the owner path (CommonOwner set)
    };
    // 52 x 52 squares are 5408 triangles, within the limit; 53 x 53 are 5618, beyond it. Each patch of more than
    // 1820 members counts its edges from the vertices; either way the result is the same single patch.
    const FCase Cases[] = {{"10 x 10", 10, true}, {"52 x 52", 52, true}, {"53 x 53", 53, false}};
    for (const FCase& Case : Cases)
    {
        const FCourseGrid Grid = MakeCourseGrid(Case.Count);
        FKorvathMeshContactCache Cache;
        BuildPatches(Cache, Grid.Tris, false);
        ASSERT_EQ(Cache.Patches.size(), 1u) << Case.Name;
        EXPECT_EQ(Cache.Patches[0].Members.size(), Grid.Tris.size()) << Case.Name;
        // Edges shared by two triangles drop out, which leaves the outer rim: 10 x 10 squares give
        // 200 triangles but 40 boundary edges.
        EXPECT_EQ(Cache.Patches[0].Boundary.size(), static_cast<std::size_t>(4 * Case.Count)) << Case.Name;
        EXPECT_TRUE(Cache.Patches[0].bManifold) << Case.Name;
        EXPECT_TRUE(Cache.Patches[0].bCoplanar) << Case.Name;
        EXPECT_EQ(Cache.CommonOwner, Case.bOwnerJoined ? Grid.Index.get() : nullptr) << Case.Name;
    }
}

TEST(KorvathMeshPatches, ReusedScratchGivesTheResultOfAFreshCache)
{
    // One cache runs through sets of different sizes and kinds, its lookup stamp once set to wrap on the next
    // table; each result must equal that of a new cache.
    FCourseGrid Grid = MakeCourseGrid(12);
    std::vector<FKorvathContactTriangle> Split = Grid.Tris;
    // Its address alone matters, as a source pointer for some triangles; the value is not read
    // here.
    static const int Body = 0;
    for (std::size_t I = 0; I < Split.size(); I += 5)
    {
        Split[I].Sample.Source = &Body;
    }
    std::vector<FKorvathContactTriangle> Loose = Grid.Tris;
    for (FKorvathContactTriangle& T : Loose)
    {
        T.Owner = nullptr;
    }
    // These 30 triangles are 15 squares: the first row of 12 and three of the second. They still
    // refer to the index of all 288, so a neighbour found there may not be in the set.
    const std::vector<FKorvathContactTriangle> Small(Grid.Tris.begin(), Grid.Tris.begin() + 30);
    struct FCase
    {
        const char* Name;
        const std::vector<FKorvathContactTriangle>* Tris;
        bool bWrapStamp;
    };
    // The order matters, since each run inherits the scratch of the one before: a small set
    // follows larger ones, and indexed sets come both before and after the set without owner.
    const FCase Cases[] = {{"whole grid", &Grid.Tris, false},
                           {"every fifth sourced", &Split, false},
                           {"small set", &Small, false},
                           {"whole grid, stamp wraps", &Grid.Tris, true},
                           {"without owner", &Loose, false},
                           {"small set after the generic path", &Small, false},
                           {"every fifth sourced again", &Split, true}};
    FKorvathMeshContactCache Reused;
    for (const FCase& Case : Cases)
    {
        if (Case.bWrapStamp && !Reused.NeighbourScratch.empty())
        {
            // The largest 32-bit value, so that the next increment passes through zero while
            // entries from earlier runs are still in the table.
            Reused.NeighbourScratch[0] = 0xffffffff;
        }
        BuildPatches(Reused, *Case.Tris, true);
        FKorvathMeshContactCache Fresh;
        BuildPatches(Fresh, *Case.Tris, true);
        ExpectSamePatches(Reused, Fresh, Case.Name);
    }
}

TEST(KorvathMeshPatches, MasksMarkExactlyTheCellsWhosePaddedBoxMeetsAnEdge)
{
    struct FCase
    {
        const char* Name;
        std::array<double, 4> Segment;
        std::int32_t CellMinX;
        std::int32_t CellMinY;
        std::int32_t Nx;
        std::int32_t Ny;
        double CellSize;
        std::int32_t Pad;
    };
    // With no pad, "a point" lies at 0.3 / 0.04 = 7.5 on both axes and so marks the single cell 7,
    // 7. "huge coordinates" reaches 4e15 / 0.04 = 1e17 cells, far outside 32-bit range, yet
    // crosses the grid in row 5.
    const FCase Cases[] = {
        {"diagonal inside", {0.05, 0.07, 0.61, 0.43}, 0, 0, 20, 20, 0.04, 2},
        {"on cell lines", {0.08, 0.12, 0.08, 0.4}, 0, 0, 20, 20, 0.04, 2},
        {"crossing the grid's edges", {-1.0, 0.3, 2.0, 0.31}, 0, 0, 20, 20, 0.04, 1},
        {"negative cells", {-0.53, -0.21, -0.3, -0.6}, -20, -20, 15, 18, 0.04, 2},
        // -29 cells scale to just above -29: the cell left of that line still touches the edge.
        {"starting on a negative cell line", {-29 * 0.04, -0.5, -0.7, -0.52}, -40, -20, 30, 20, 0.04, 0},
        {"just beyond the padded grid", {0.921, 0.2, 0.95, 0.3}, 0, 0, 20, 20, 0.04, 2},
        {"far beyond the grid", {50.0, 50.0, 51.0, 50.5}, 0, 0, 20, 20, 0.04, 2},
        {"huge coordinates", {-3e15, 0.2, 4e15, 0.25}, 0, 0, 20, 20, 0.04, 0},
        {"a point", {0.3, 0.3, 0.3, 0.3}, 0, 0, 20, 20, 0.04, 0},
        {"small cells, wide pad", {0.0101, 0.0207, 0.0302, 0.0109}, 5, 7, 30, 30, 0.001, 9},
        {"pad wider than the grid", {0.2, 0.2, 0.21, 0.2}, 0, 0, 12, 12, 0.04, 1000},
        {"far from the origin", {40000.013, -20000.027, 40000.311, -20000.19}, 999995, -500005, 16, 16, 0.04, 2},
    };
    for (const FCase& Case : Cases)
    {
        FKorvathMeshPatch Patch;
        Patch.Boundary = {Case.Segment};
        std::vector<std::uint8_t> Masks;
        ASSERT_TRUE(RasterisePatchBoundaryMasks({&Patch, 1}, Case.Nx, Case.Ny, Case.CellMinX, Case.CellMinY,
                                                Case.CellSize, Case.Pad, Masks, KorvathBoundaryMaskLimit))
            << Case.Name;
        ASSERT_EQ(Masks.size(), static_cast<std::size_t>(Case.Nx * Case.Ny)) << Case.Name;
        int Marked = 0;
        for (std::int32_t Row = 0; Row < Case.Ny; ++Row)
        {
            // Adds in 64 bits, so the sum cannot overflow, and a double holds the result exactly.
            const double Y = static_cast<double>(std::int64_t{Case.CellMinY} + Row);
            for (std::int32_t Column = 0; Column < Case.Nx; ++Column)
            {
                const double X = static_cast<double>(std::int64_t{Case.CellMinX} + Column);
                // The box is the cell grown by Pad cells on every side: cell 0 with pad 2 and size
                // 0.04 spans -0.08 to 0.12. The extra 1e-10 makes an edge lying on the box border
                // count as touching despite rounding.
                const bool bNear = SegmentMeetsBox(
                    Case.Segment, (X - Case.Pad) * Case.CellSize - 1e-10, (Y - Case.Pad) * Case.CellSize - 1e-10,
                    (X + Case.Pad + 1.0) * Case.CellSize + 1e-10, (Y + Case.Pad + 1.0) * Case.CellSize + 1e-10);
                // Tests for equality, so a cell marked needlessly fails just like a missed one.
                // Masks are stored row by row.
                EXPECT_EQ(Masks[static_cast<std::size_t>(Row * Case.Nx + Column)] != 0, bNear)
                    << Case.Name << ": cell " << Column << ", " << Row;
                Marked += bNear ? 1 : 0;
            }
        }
        // The cases are picked by name, so renaming one in the table means changing it here too.
        // Wrapping in std::string compares the text instead of the pointers.
        const bool bOutside =
            Case.Name == std::string("just beyond the padded grid") || Case.Name == std::string("far beyond the grid");
        // Guards against a case that passes because nothing was marked on either side: apart from
        // the two outside cases, every segment must reach some cell.
        EXPECT_EQ(Marked == 0, bOutside) << Case.Name;
    }
}
