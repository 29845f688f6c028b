// The procedural mesh builders of the visible vehicle: sizes, chamfers, shading and winding of each shape.
#include "Drovane/Visual/KorvathMeshBuffers.h"

#include "Drovane/Visual/KorvathRunningGearMeshes.h"
#include "Drovane/Visual/KorvathTireMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace
{
// Starts from an empty mesh on each call, so the tests can address the box's vertices by fixed
// index.
FKorvathMeshBuffers ChamferedBox(const FKorvathMeshVector& Size)
{
    FKorvathMeshBuffers Mesh;
    AppendChamferedBox(Mesh, Size);
    return Mesh;
}

// The cylinder test's divisor of 50 and its vertex offsets depend on this radius and segment
// count; change them together.
FKorvathMeshBuffers Cylinder()
{
    FKorvathMeshBuffers Mesh;
    Mesh.AppendCylinder(50.0, 100.0, 64);
    return Mesh;
}

// The largest |component| of the vertices along each axis.
FKorvathMeshVector Extent(const FKorvathMeshBuffers& Mesh)
{
    FKorvathMeshVector Largest;
    for (const FKorvathMeshVector& V : Mesh.Vertices)
    {
        Largest = {std::max(Largest.X, std::abs(V.X)), std::max(Largest.Y, std::abs(V.Y)),
                   std::max(Largest.Z, std::abs(V.Z))};
    }
    return Largest;
}
} // namespace

TEST(KorvathMeshBuffers, ChamferedBoxHasItsPolygonsAndItsChamfer)
{
    const FKorvathMeshBuffers Box = ChamferedBox({414.0, 9.0, 15.0});
    // 6 faces and 12 edge strips of four corners, plus 8 corner triangles, give 24 + 48 + 24 = 96
    // vertices and 12 + 24 + 8 = 44 triangles. Polygons share no vertices, so each keeps its own
    // normal.
    EXPECT_EQ(Box.GetVertexCount(), 96);
    EXPECT_EQ(Box.GetTriangleCount(), 44);
    EXPECT_EQ(Box.Normals.size(), Box.Vertices.size());
    EXPECT_EQ(Box.UV0.size(), Box.Vertices.size());
    // The box is centred on its origin, so the largest coordinates are half the size: 414 gives
    // 207.
    const FKorvathMeshVector Half = Extent(Box);
    EXPECT_DOUBLE_EQ(Half.X, 207.0);
    EXPECT_DOUBLE_EQ(Half.Y, 4.5);
    EXPECT_DOUBLE_EQ(Half.Z, 7.5);
    // The top face stops a chamfer short of each edge.
    const double TopFaceEdge = std::abs(Box.Vertices[8].X);
    EXPECT_DOUBLE_EQ(TopFaceEdge, 207.0 - 0.8);

    struct FCase
    {
        const char* Name;
        FKorvathMeshVector Size;
        double Chamfer;
    };
    // The chamfer is 0.15 of the smallest size, capped at 0.8: 2.01 gives 0.3015 and 5 gives 0.75,
    // while the rail's 9 would give 1.35 and is held at 0.8.
    const FCase Cases[] = {
        {"just over the plain-cube limit", {10.0, 10.0, 2.01}, 0.3015},
        {"gear knob", {5.0, 5.0, 5.0}, 0.75},
        {"chassis rail, capped", {414.0, 9.0, 15.0}, 0.8},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_NEAR(GetChamferSize(Case.Size), Case.Chamfer, 1e-12) << Case.Name;
    }
}

TEST(KorvathMeshBuffers, CylinderSideIsSmoothWithRadialNormals)
{
    const FKorvathMeshBuffers Mesh = Cylinder();
    // The side has four vertices and two triangles for each of the 64 segments. Each cap has its
    // own 64 vertices, so that its normal can point along Z, and 64 - 2 = 62 triangles.
    EXPECT_EQ(Mesh.GetVertexCount(), 256 + 64 + 64);
    EXPECT_EQ(Mesh.GetTriangleCount(), 128 + 62 + 62);
    // The first 256 vertices are the side. Dividing a position by the radius gives the unit vector
    // pointing straight out from the axis.
    for (std::int32_t Vertex = 0; Vertex < 256; ++Vertex)
    {
        const FKorvathMeshVector& P = Mesh.Vertices[Vertex];
        const FKorvathMeshVector& N = Mesh.Normals[Vertex];
        EXPECT_NEAR(N.X, P.X / 50.0, 1e-12) << Vertex;
        EXPECT_NEAR(N.Y, P.Y / 50.0, 1e-12) << Vertex;
        EXPECT_EQ(N.Z, 0.0) << Vertex;
    }
    // Where two segments meet they share the normal, so no facet edge shows.
    for (std::int32_t Segment = 0; Segment + 1 < 64; ++Segment)
    {
        // Vertex 2 of a segment sits on the same edge as vertex 0 of the next, for example indices
        // 2 and 4. The comparison is exact, so both segments must arrive at the identical normal.
        EXPECT_EQ(Mesh.Normals[4 * Segment + 2], Mesh.Normals[4 * (Segment + 1)]) << Segment;
    }
    // The caps follow the side: the bottom one starts at 256 and the top one at 256 + 64 = 320.
    EXPECT_EQ(Mesh.Normals[256], (FKorvathMeshVector{0.0, 0.0, -1.0}));
    EXPECT_EQ(Mesh.Normals[320], (FKorvathMeshVector{0.0, 0.0, 1.0}));
    EXPECT_TRUE(FKorvathMeshBuffers{}.GetVertexCount() == 0);
    FKorvathMeshBuffers None;
    // Zero segments must leave the mesh untouched.
    None.AppendCylinder(50.0, 100.0, 0);
    EXPECT_EQ(None.GetVertexCount(), 0);
}

// Each lambda returns one finished mesh, so every builder can go through the same loop at the end.
// Triangle counts are written as products of the segment numbers, which shows what has to change
// when a builder's resolution does.
TEST(KorvathMeshBuffers, NoBuilderMakesATriangleThatCannotBeDrawn)
{
    const auto Polygon = []
    {
        FKorvathMeshBuffers Mesh;
        // Five points in convex order, which give 5 - 2 = 3 triangles.
        const FKorvathMeshVector Points[] = {{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}, {5, -4, 0}};
        AppendConvexPolygon(Mesh, Points, {0.0, 0.0, 1.0});
        return Mesh;
    };
    const auto OpenTube = []
    {
        FKorvathMeshBuffers Mesh;
        // The path bends first in X and then in Y, so it does not stay in one plane. Its four
        // points make three spans of 12 sides, and each open end is closed by a cap of 12 - 2 = 10
        // triangles.
        const FKorvathMeshVector Path[] = {{0, 0, 0}, {0, 0, 10}, {5, 0, 20}, {5, 5, 30}};
        Mesh.AppendTube(Path, 1.0, 12, false);
        return Mesh;
    };
    const auto Torus = [](const FKorvathMeshVector& Axis)
    {
        FKorvathMeshBuffers Mesh;
        Mesh.AppendTorus({1.0, 2.0, 3.0}, 15.6, 1.65, Axis, 128);
        return Mesh;
    };
    const auto Spokes = [](std::int32_t Side)
    {
        FKorvathMeshBuffers Mesh;
        AppendRimSpokes(Mesh, Side);
        return Mesh;
    };
    const auto Steering = []
    {
        FKorvathMeshBuffers Mesh;
        AppendSteeringSpokes(Mesh);
        return Mesh;
    };
    struct FCase
    {
        std::string Name;
        FKorvathMeshBuffers Mesh;
        std::int32_t Triangles;
    };
    // The torus closes on itself and so has no cap term, whereas the coil adds 14 triangles for
    // each of its two 16-sided ends. The torus is built about three axes, one of them negative,
    // because its winding has to hold for each direction.
    const FCase Cases[] = {
        {"chamfered box", ChamferedBox({67.0, 31.0, 24.0}), 44},
        {"thin chamfered box", ChamferedBox({10.0, 10.0, 2.01}), 44},
        {"cylinder", Cylinder(), 252},
        {"polygon", Polygon(), 3},
        {"open tube", OpenTube(), 3 * 12 * 2 + 2 * 10},
        {"torus across X", Torus({1.0, 0.0, 0.0}), 128 * 20 * 2},
        {"torus across Y", Torus({0.0, 1.0, 0.0}), 128 * 20 * 2},
        {"torus across -Z", Torus({0.0, 0.0, -1.0}), 128 * 20 * 2},
        {"left rim spokes", Spokes(0), 24},
        {"right rim spokes", Spokes(1), 24},
        {"steering spokes", Steering(), 3 * 6 * 2},
        {"tyre", BuildTireMesh(), 128 * 32 * 2 + 96 * 12 + 2 * (64 * 6 * 2 + 32 * 2)},
        {"coil", BuildCoilSpringMesh(), 480 * 16 * 2 + 2 * 14},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(Case.Mesh.GetTriangleCount(), Case.Triangles) << Case.Name;
        // Normals and UVs are parallel to the vertices: one index reads all three arrays.
        EXPECT_EQ(Case.Mesh.Normals.size(), Case.Mesh.Vertices.size()) << Case.Name;
        EXPECT_EQ(Case.Mesh.UV0.size(), Case.Mesh.Vertices.size()) << Case.Name;
        EXPECT_EQ(CountTopologyFailures(Case.Mesh), 0) << Case.Name;
    }
}

// Checks the checker that the other tests rely on. Each copy of a sound 44-triangle box is spoiled
// in one way, and the count must equal the number of triangles spoiled.
TEST(KorvathMeshBuffers, TopologyCountFindsEveryBadTriangle)
{
    const FKorvathMeshBuffers Box = ChamferedBox({20.0, 30.0, 40.0});
    FKorvathMeshBuffers Reversed = Box;
    for (std::size_t Triangle = 0; Triangle < Reversed.Triangles.size(); Triangle += 3)
    {
        // Swapping two corners of a triangle reverses its winding and leaves its vertices and
        // normals alone, so all 44 must be reported.
        std::swap(Reversed.Triangles[Triangle + 1], Reversed.Triangles[Triangle + 2]);
    }
    FKorvathMeshBuffers OutOfRange = Box;
    // The vertex count is the smallest index past the end, which catches a bound that is off by
    // one. Entry 4 belongs to the second triangle only.
    OutOfRange.Triangles[4] = OutOfRange.GetVertexCount();
    FKorvathMeshBuffers Negative = Box;
    Negative.Triangles[0] = -1;
    FKorvathMeshBuffers Degenerate = Box;
    // Entries 6 and 7 are two corners of the third triangle, which collapses to a line without
    // area.
    Degenerate.Triangles[7] = Degenerate.Triangles[6];
    struct FCase
    {
        const char* Name;
        // Refers to the meshes declared above, which outlive the table.
        const FKorvathMeshBuffers& Mesh;
        std::int32_t Failures;
    };
    const FCase Cases[] = {
        {"wound toward its normals", Reversed, 44},
        {"an index equal to the vertex count", OutOfRange, 1},
        {"a negative index", Negative, 1},
        {"two corners the same", Degenerate, 1},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(CountTopologyFailures(Case.Mesh), Case.Failures) << Case.Name;
    }
}

TEST(KorvathMeshBuffers, PolygonFacesItsNormalWhicheverWayItsPointsRun)
{
    const FKorvathMeshVector Clockwise[] = {{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}};
    const FKorvathMeshVector Anticlockwise[] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
    // In this list the arrays decay to pointers and lose their length, hence the explicit 4 in the
    // span below.
    for (const auto* Points : {Clockwise, Anticlockwise})
    {
        FKorvathMeshBuffers Mesh;
        // The normal is passed with length 3 on purpose: the stored one must come out as a unit
        // vector.
        AppendConvexPolygon(Mesh, std::span<const FKorvathMeshVector>(Points, 4), {0.0, 0.0, 3.0});
        EXPECT_EQ(CountTopologyFailures(Mesh), 0);
        EXPECT_EQ(Mesh.Normals[0], (FKorvathMeshVector{0.0, 0.0, 1.0}));
        EXPECT_EQ(Mesh.UV0[3], (FKorvathMeshUV{0.0, 1.0}));
    }
    FKorvathMeshBuffers Line;
    // Two points still append their vertices but no triangle, so a vertex count above zero does
    // not mean there is something to draw.
    const FKorvathMeshVector Two[] = {{0, 0, 0}, {1, 0, 0}};
    AppendConvexPolygon(Line, Two, {0.0, 0.0, 1.0});
    EXPECT_EQ(Line.GetVertexCount(), 2);
    EXPECT_EQ(Line.GetTriangleCount(), 0);
}
