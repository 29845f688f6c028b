/*
 * Checks the RCS nozzle and gas box meshes by their vertex and triangle counts, their extents and
 * the direction of their face normals. The builders take no arguments, so each test builds its
 * mesh once and reads the result. The normal checks rely on the order in which the faces are laid
 * down, since they find a face by the index of its first vertex.
 */
#include "Drovane/Visual/KorvathRcsGasMeshes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
struct FBounds
{
    // The box starts inside out, so the first vertex replaces both corners; a mesh without
    // vertices would keep these inverted values.
    FKorvathMeshVector Min{1e9, 1e9, 1e9};
    FKorvathMeshVector Max{-1e9, -1e9, -1e9};
};

FBounds BoundsOf(const FKorvathMeshBuffers& Mesh)
{
    FBounds Bounds;
    for (const FKorvathMeshVector& V : Mesh.Vertices)
    {
        Bounds.Min = {std::min(Bounds.Min.X, V.X), std::min(Bounds.Min.Y, V.Y), std::min(Bounds.Min.Z, V.Z)};
        Bounds.Max = {std::max(Bounds.Max.X, V.X), std::max(Bounds.Max.Y, V.Y), std::max(Bounds.Max.Z, V.Z)};
    }
    return Bounds;
}
} // namespace

TEST(KorvathRcsGasMeshes, NozzleHasFortyEightSegmentsOfFourDrawableFaces)
{
    const FKorvathMeshBuffers Nozzle = BuildKorvathRcsNozzleMesh();
    // Each of the 48 segments has three quads and one floor triangle: 4 + 4 + 4 + 3 = 15 vertices
    // and 2 + 2 + 2 + 1 = 7 triangles, which gives 720 and 336.
    EXPECT_EQ(Nozzle.GetVertexCount(), 720);
    EXPECT_EQ(Nozzle.GetTriangleCount(), 336);
    EXPECT_EQ(Nozzle.Normals.size(), Nozzle.Vertices.size());
    EXPECT_EQ(Nozzle.UV0.size(), Nozzle.Vertices.size());
    EXPECT_EQ(CountTopologyFailures(Nozzle), 0) << "every face is wound toward its own normal";

    const FBounds Bounds = BoundsOf(Nozzle);
    EXPECT_NEAR(Bounds.Max.Z, 0.0, 1e-12) << "the exit plane";
    EXPECT_NEAR(Bounds.Min.Z, -10.0, 1e-12) << "the throat";
    EXPECT_NEAR(Bounds.Max.X, 4.8, 1e-12) << "the outer exit radius";
    EXPECT_NEAR(Bounds.Min.Y, -4.8, 1e-3);

    // The first segment's four faces, in order: outer wall out, inner wall in, rim and floor toward the exit.
    const double Mid = 3.75 * 3.141592653589793 / 180.0;
    struct FFace
    {
        const char* Name;
        int FirstVertex;
        FKorvathMeshVector Normal;
    };
    // A segment spans 360 / 48 = 7.5 degrees, so the flat walls of the first one face along its
    // middle at 3.75 degrees. The first vertices 0, 4, 8 and 12 follow from four vertices a quad.
    const FFace Faces[] = {
        {"outer wall", 0, {std::cos(Mid), std::sin(Mid), 0.0}},
        {"inner wall", 4, {-std::cos(Mid), -std::sin(Mid), 0.0}},
        {"exit rim", 8, {0.0, 0.0, 1.0}},
        {"throat floor", 12, {0.0, 0.0, 1.0}},
    };
    for (const FFace& Face : Faces)
    {
        const FKorvathMeshVector& Normal = Nozzle.Normals[Face.FirstVertex];
        EXPECT_NEAR(Normal.X, Face.Normal.X, 1e-12) << Face.Name;
        EXPECT_NEAR(Normal.Y, Face.Normal.Y, 1e-12) << Face.Name;
        EXPECT_NEAR(Normal.Z, Face.Normal.Z, 1e-12) << Face.Name;
    }
}

TEST(KorvathRcsGasMeshes, GasBoxSpansTwoMetresAcrossAndOneAlongItsAxis)
{
    const FKorvathMeshBuffers Box = BuildKorvathRcsGasBoxMesh();
    EXPECT_EQ(Box.GetVertexCount(), 24);
    EXPECT_EQ(Box.GetTriangleCount(), 12);
    EXPECT_EQ(CountTopologyFailures(Box), 0);
    const FBounds Bounds = BoundsOf(Box);
    EXPECT_EQ(Bounds.Min, (FKorvathMeshVector{-100.0, -100.0, 0.0}));
    EXPECT_EQ(Bounds.Max, (FKorvathMeshVector{100.0, 100.0, 100.0}));
    // Each face's normal points away from the box's centre.
    const FKorvathMeshVector Centre{0.0, 0.0, 50.0};
    for (int Face = 0; Face < 6; ++Face)
    {
        // The faces share no vertices, so face N starts at vertex 4 * N. One corner is enough,
        // because every point of a flat face gives the same dot product with its normal.
        const FKorvathMeshVector& Corner = Box.Vertices[Face * 4];
        EXPECT_GT(Dot(Box.Normals[Face * 4], Corner - Centre), 0.0) << "face " << Face;
    }
}
