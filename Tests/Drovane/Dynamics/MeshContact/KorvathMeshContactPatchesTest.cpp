/*
 * Checks how the mesh contact solver's preparation turns loose triangles into patches, and how the
 * mask rasteriser marks grid cells near patch edges. The first three tests run a solve through
 * Prepare and read the patches, stored triangles and columns it leaves in the solver's cache; the
 * last one calls the rasteriser directly on hand-made boundaries. The two halves meet in the patch
 * boundary: a join takes the shared edge out of it, and the masks are drawn from the edges that
 * remain.
 */
#include "Drovane/Dynamics/MeshContact/KorvathMeshPatches.h"

#include "Drovane/Course/KorvathCourseTriangle.h"
#include "Drovane/Course/KorvathCourseTriangleIndex.h"
#include "Drovane/Dynamics/MeshContactTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace MeshContactTest;

namespace
{
// Prepares the set through the solver, with the wheel far above so that only the geometry is built.
const FKorvathMeshContactCache& Prepare(FSolver& Solver, const std::vector<FKorvathContactTriangle>& Tris)
{
    // The returned reference points into Solver, so the solver must outlive each use of it, and a
    // further solve with the same solver may change what it shows.
    Solver.Solve({0.5, 0.5, 5.0}, Tris, NoBase());
    return Solver.Cache;
}
} // namespace

// Each case has a solver of its own, so no set prepared for an earlier case can be reused. The
// open edges follow from the joins: two triangles have 6 edges, and sharing one takes away both
// copies and leaves 4, while a lone triangle keeps its 3.
TEST(KorvathMeshContactPatches, TrianglesJoinOnSharedEdgesOfOneSlab)
{
    struct FCase
    {
        const char* Name;
        std::vector<FKorvathContactTriangle> Tris;
        std::size_t Patches;
        bool bManifold;
        bool bCoplanar;
        int Boundary; // open edges of the first patch; -1: not checked
    };
    const FKorvathCourseVector A{0.0, 0.0, 0.0};
    const FKorvathCourseVector B{1.0, 0.0, 0.0};
    const FKorvathCourseVector C{1.0, 1.0, 0.0};
    const FKorvathCourseVector D{0.0, 1.0, 0.0};
    // Only the address of Body counts here: it marks a triangle as belonging to another source,
    // which keeps it out of the patch even across a shared edge.
    const int Body = 0;
    // A join needs a whole shared edge, equal thickness and equal source; one common vertex is not
    // enough. The fin puts three triangles on the edge A-B, which still gives one patch but ends
    // bManifold. In the last case the far corner is 1 mm up: the triangles join all the same and
    // only bCoplanar is lost.
    const FCase Cases[] = {
        {"shared edge", {Triangle(A, B, C), Triangle(A, C, D)}, 1, true, true, 4},
        {"shared edge within 5e-9 m",
         {Triangle(A, B, C), Triangle({5e-9, 0.0, 0.0}, {1.0, 1.0 + 5e-9, 0.0}, D)},
         1,
         true,
         true,
         -1},
        {"one shared vertex", {Triangle(A, B, C), Triangle(C, {2.0, 1.0, 0.0}, {2.0, 2.0, 0.0})}, 2, true, true, 3},
        {"coincident, other thickness", {Triangle(A, B, C), Triangle(A, B, C, 0.5)}, 2, true, true, 3},
        {"shared edge, other source", {Triangle(A, B, C), Triangle(A, C, D, 1e100, &Body)}, 2, true, true, 3},
        {"fin",
         {Triangle(A, B, C), Triangle(A, B, {0.5, -1.0, 0.0}), Triangle(A, B, {0.5, 0.5, 0.5})},
         1,
         false,
         false,
         -1},
        {"folded by 0.06 degrees", {Triangle(A, B, C), Triangle(A, C, {0.0, 1.0, 0.001})}, 1, true, false, 4},
    };
    for (const FCase& Case : Cases)
    {
        FSolver Solver;
        const FKorvathMeshContactCache& Cache = Prepare(Solver, Case.Tris);
        // This one ends the test on failure, because the next line reads the first patch and must
        // not do so on an empty list.
        ASSERT_EQ(Cache.Patches.size(), Case.Patches) << Case.Name;
        const FKorvathMeshPatch& First = Cache.Patches[0];
        EXPECT_EQ(First.bManifold, Case.bManifold) << Case.Name;
        EXPECT_EQ(First.bCoplanar, Case.bCoplanar) << Case.Name;
        EXPECT_EQ(First.Reference, 0u) << Case.Name;
        if (Case.Boundary >= 0)
        {
            EXPECT_EQ(First.Boundary.size(), static_cast<std::size_t>(Case.Boundary)) << Case.Name;
        }
    }
}

TEST(KorvathMeshContactPatches, WindingAndDegenerateTriangles)
{
    FSolver Twins;
    // The edge vectors of the first triangle give the cross product (-0.5, 0, 1), those of the
    // second (0.5, 0, -1). The stored normal is turned upward, so both must come out with the same
    // X and Z although their windings are opposite.
    const FKorvathMeshContactCache& Cache =
        Prepare(Twins, {Triangle({0.0, 0.0, 0.0}, {1.0, 0.0, 0.5}, {0.0, 1.0, 0.0}),
                        Triangle({2.0, 0.0, 0.0}, {2.0, 1.0, 0.0}, {3.0, 0.0, 0.5})});
    ASSERT_EQ(Cache.MeshTriangles.size(), 2u);
    EXPECT_GT(Cache.MeshTriangles[0].Plane.Normal.Z, 0.0);
    EXPECT_NEAR(Cache.MeshTriangles[0].Plane.Normal.X, Cache.MeshTriangles[1].Plane.Normal.X, 1e-15);
    EXPECT_NEAR(Cache.MeshTriangles[0].Plane.Normal.Z, Cache.MeshTriangles[1].Plane.Normal.Z, 1e-15);

    const double NaN = std::numeric_limits<double>::quiet_NaN();
    FKorvathContactTriangle FlatBottom = Triangle({0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0});
    FlatBottom.bHasBottomPlane = true;
    FlatBottom.BottomPlane[2] = 0.0;
    FSolver Dropped;
    // Four triangles that cannot carry a wheel: three points on one vertical line, a triangle
    // standing upright in the plane Y = 0 whose normal has no Z part, a vertex that is not a
    // number, and a sound top whose bottom plane has a zero third coefficient. Each must be left
    // out, so no patch or column remains either.
    const FKorvathMeshContactCache& None =
        Prepare(Dropped, {Triangle({0.0, 0.0, 0.0}, {0.0, 0.0, 1.0}, {0.0, 0.0, 2.0}),
                          Triangle({0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {2.0, 0.0, 1.0}),
                          Triangle({NaN, 0.0, 0.0}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}), FlatBottom});
    EXPECT_TRUE(None.MeshTriangles.empty());
    EXPECT_TRUE(None.Patches.empty());
    EXPECT_TRUE(None.Columns.empty());
}

TEST(KorvathMeshContactPatches, CourseTrianglesJoinThroughTheirIndex)
{
    std::vector<FKorvathCourseTriangle> Course(3);
    const FKorvathCourseVector Corners[3][3] = {{{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {1.0, 1.0, 0.0}},
                                                {{0.0, 0.0, 0.0}, {1.0, 1.0, 0.0}, {0.0, 1.0, 0.2}},
                                                {{3.0, 0.0, 0.0}, {4.0, 0.0, 0.0}, {4.0, 1.0, 0.0}}};
    for (std::size_t I = 0; I < 3; ++I)
    {
        Course[I].V0 = Corners[I][0];
        Course[I].V1 = Corners[I][1];
        Course[I].V2 = Corners[I][2];
    }
    // The triangles hold the index as a bare pointer in Owner, so this shared pointer has to live
    // until the last solve and check are done.
    const std::shared_ptr<FKorvathCourseTriangleIndex> Index = BuildCourseTriangleIndex(Course);
    std::vector<FKorvathContactTriangle> Tris;
    for (std::size_t I = 0; I < 3; ++I)
    {
        FKorvathContactTriangle& T = Tris.emplace_back(Triangle(Course[I].V0, Course[I].V1, Course[I].V2));
        T.Owner = Index.get();
        // TriangleIndex is the triangle's place in Course, the list the index was built from; the
        // two orders must agree, or neighbours would be looked up for the wrong triangle.
        T.TriangleIndex = I;
    }
    FSolver Solver;
    const FKorvathMeshContactCache& Cache = Prepare(Solver, Tris);
    // Triangles 0 and 1 share the edge from (0,0,0) to (1,1,0) and join although the second rises
    // to 0.2 at its far corner; the third lies apart and makes the second patch.
    ASSERT_EQ(Cache.Patches.size(), 2u);
    EXPECT_EQ(Cache.Patches[0].Members, (std::vector<std::size_t>{0, 1}));
    EXPECT_FALSE(Cache.Patches[0].bCoplanar);
    EXPECT_EQ(Cache.Patches[0].Boundary.size(), 4u);
    EXPECT_EQ(Cache.CommonOwner, Index.get());
}

TEST(KorvathMeshContactPatches, MasksMarkCellsNearTheEdgeItself)
{
    FKorvathMeshPatch Diagonal;
    Diagonal.Boundary = {{0.0, 0.0, 0.8, 0.8}};
    FKorvathMeshPatch Broken = Diagonal;
    Broken.Boundary[0][3] = std::numeric_limits<double>::quiet_NaN();
    const std::vector<FKorvathMeshPatch> Two = {Diagonal, Diagonal};
    struct FCase
    {
        const char* Name;
        std::vector<FKorvathMeshPatch> Patches;
        std::int32_t Nx;
        std::int32_t Ny;
        bool bBuilt;
    };
    const FCase Cases[] = {{"diagonal", {Diagonal}, 20, 20, true},
                           {"no patches", {}, 20, 20, true},
                           {"empty grid", {Diagonal}, 0, 20, false},
                           {"non-finite edge", {Broken}, 20, 20, false},
                           {"1000 x 1000 with two patches", Two, 1000, 1000, false},
                           {"1000 x 1000 with one patch", {Diagonal}, 1000, 1000, true}};
    for (const FCase& Case : Cases)
    {
        // The list starts with three stale entries, so a refused call must empty it and a
        // successful one must resize it. Having no patches counts as success with 0 masks. Two
        // patches on 1000 x 1000 cells would need 2,000,000 entries and are refused, while the
        // 1,000,000 of one patch are accepted.
        std::vector<std::uint8_t> Masks{1, 2, 3};
        const bool bBuilt =
            RasterisePatchBoundaryMasks(Case.Patches, Case.Nx, Case.Ny, 0, 0, Cell, 2, Masks, KorvathBoundaryMaskLimit);
        EXPECT_EQ(bBuilt, Case.bBuilt) << Case.Name;
        EXPECT_EQ(Masks.size(), bBuilt ? Case.Patches.size() * Case.Nx * Case.Ny : 0u) << Case.Name;
    }

    // Against a dense walk along the edge: a cell is marked when the edge passes within two cells of it.
    std::vector<std::uint8_t> Masks;
    ASSERT_TRUE(RasterisePatchBoundaryMasks({&Diagonal, 1}, 20, 20, 0, 0, Cell, 2, Masks, KorvathBoundaryMaskLimit));
    for (int Row = 0; Row < 20; ++Row)
    {
        for (int Column = 0; Column < 20; ++Column)
        {
            bool bNear = false;
            for (int Step = 0; Step <= 8000; ++Step)
            {
                const double T = 0.8 * Step / 8000.0;
                // The edge runs along X = Y, so one parameter T serves as both coordinates. A cell
                // covers Column to Column + 1, and two cells of reach widen that to Column - 2 to
                // Column + 3. When row and column differ by 5 the two spans meet in a single
                // point, which the 1e-9 keeps from being lost to rounding.
                bNear = bNear || (T >= (Column - 2) * Cell - 1e-9 && T <= (Column + 3) * Cell + 1e-9 &&
                                  T >= (Row - 2) * Cell - 1e-9 && T <= (Row + 3) * Cell + 1e-9);
            }
            // Masks are stored row by row, 20 columns to a row. Equality is asked in both
            // directions: a cell missed near the edge fails, and so does one marked too far away.
            EXPECT_EQ(Masks[static_cast<std::size_t>(Row * 20 + Column)] != 0, bNear) << Row << ", " << Column;
        }
    }
}
