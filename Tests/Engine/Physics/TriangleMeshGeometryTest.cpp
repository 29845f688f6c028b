/*
 * Tests how BuildTriangleMesh turns positions and indices into a mesh with merged float vertices,
 * bounds and a cooked Bullet shape. One test builds a second Bullet shape directly from the raw
 * input and demands the same box and tree, bit for bit. The other counts the merged vertices and
 * follows each triangle corner back to the position it came from. Inputs are in centimetres, while
 * the cooked vertices are in metres.
 */
#include "Engine/Physics/TriangleMeshGeometry.h"
#include "Engine/Physics/BulletConversion.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
struct FCase
{
    const char* Name;
    std::vector<FVector> Positions; // cm
    std::vector<std::int32_t> Indices;
};

// The box FBox grows around the vertices that the kept triangles use.
FBox UsedBox(const FTriangleMeshGeometry& Mesh)
{
    FBox Box;
    for (std::int32_t T = 0; T < Mesh.GetTriangleCount(); ++T)
    {
        for (int K = 0; K < 3; ++K)
        {
            const FFloatVertex& V = Mesh.Vertices[Mesh.GetIndex(T, K)];
            // Going through the triangles' indices leaves out a vertex that no kept triangle uses,
            // which a walk over the whole vertex array could not tell.
            Box += FVector(V.X, V.Y, V.Z);
        }
    }
    return Box;
}
} // namespace

// The cooked tree takes its box from the used vertices instead of letting the solver search the triangles for
// it; the box and the tree over it must be exactly those the solver would have made itself, and the mesh's own
// box the one FBox grows around the same vertices.
TEST(TriangleMeshGeometry, CookedTreeIsTheOneTheSolverBuildsOnItsOwn)
{
    std::vector<FVector> Strip;
    std::vector<std::int32_t> StripIndices;
    for (int I = 0; I < 40; ++I)
    {
        // Each fifth vertex has a height of 0 * -13.25, which is -0 in floating point, so the sign
        // of zero takes part in the bit comparisons below.
        Strip.emplace_back(I * 37.5 - 700.0, (I % 2) * 120.0 - 60.0, (I % 5) * -13.25);
        if (I >= 2)
        {
            // From the third vertex on, each new one forms a triangle with the two before it: 40
            // vertices give 38 triangles.
            StripIndices.insert(StripIndices.end(), {I - 2, I - 1, I});
        }
    }
    // In the degenerate case the vertex at 900 is used by the triangle 3, 3, 1 alone, so it must
    // vanish along with it. In the last case 1e-46 is too small for a float and becomes 0, and
    // 100.0000000001 rounds to 100, so position 3 equals the unused position 2 once converted.
    const FCase Cases[] = {
        {"one triangle", {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}}, {0, 1, 2}},
        {"an unused far vertex stays outside the box",
         {{10, 10, 5}, {110, 10, 5}, {10, 110, 5}, {1e6, -1e6, 1e6}},
         {0, 1, 2}},
        {"a skipped degenerate triangle's vertex stays outside the box",
         {{-50, -50, -5}, {50, -50, -5}, {-50, 50, 40}, {900, 900, 900}},
         {0, 1, 2, 3, 3, 1}},
        {"a strip below and around the origin, with -0 heights", Strip, StripIndices},
        {"a coordinate beyond float range", {{0, 0, 0}, {100, 0, 0}, {0, 100, 1e300}}, {0, 1, 2}},
        {"faces with corners of their own, shared when merged",
         {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}},
         {0, 1, 2, 3, 4, 5}},
        {"corners equal as floats, not as doubles",
         {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {1e-46, 100.0000000001, 0}},
         {0, 1, 3}},
    };
    for (const FCase& Case : Cases)
    {
        const std::shared_ptr<const FTriangleMeshGeometry> Mesh = BuildTriangleMesh(Case.Positions, Case.Indices);
        ASSERT_NE(Mesh, nullptr) << Case.Name;
        EXPECT_EQ(Mesh->LocalBounds, UsedBox(*Mesh)) << Case.Name;
        const FBulletTriangleMesh& Cooked = *Mesh->Cooked;
        // The reference takes the positions as given, one vertex each, and the triangles with distinct corners.
        std::vector<btScalar> Metres;
        for (const FVector& P : Case.Positions)
        {
            for (const double Centimetres : {P.X, P.Y, P.Z})
            {
                // The order of roundings matters: first to float in centimetres, then scaled as a
                // double, then to btScalar. Scaling the original double directly could end on a
                // neighbouring float and break the bit comparison.
                Metres.push_back(static_cast<btScalar>(static_cast<double>(static_cast<float>(Centimetres)) * 0.01));
            }
        }
        std::vector<int> Triangles;
        for (std::size_t T = 0; T + 2 < Case.Indices.size(); T += 3)
        {
            const std::int32_t A = Case.Indices[T], B = Case.Indices[T + 1], C = Case.Indices[T + 2];
            // Corners are compared by index, not by position, so a triangle with equal positions
            // under different indices stays in the reference.
            if (A != B && B != C && A != C)
            {
                Triangles.insert(Triangles.end(), {A, B, C});
            }
        }
        // Bullet keeps pointers into these arrays instead of copying them, so Triangles and Metres
        // must outlive the reference shape and must not grow from here on.
        btTriangleIndexVertexArray Plain(static_cast<int>(Triangles.size() / 3), Triangles.data(),
                                         static_cast<int>(3 * sizeof(int)), static_cast<int>(Metres.size() / 3),
                                         Metres.data(), static_cast<int>(3 * sizeof(btScalar)));
        // The two flags ask for quantized tree nodes and for the tree to be built at once; the
        // node comparison below reads the quantized array.
        btBvhTriangleMeshShape Reference(&Plain, true, true);
        // Bullet widens a mesh shape's box by its margin, so it is cleared before the boxes are
        // read.
        Reference.setMargin(0.0f);

        btTransform Identity;
        Identity.setIdentity();
        btVector3 Min, Max, ReferenceMin, ReferenceMax;
        Cooked.Shape->getAabb(Identity, Min, Max);
        Reference.getAabb(Identity, ReferenceMin, ReferenceMax);
        for (int Axis = 0; Axis < 3; ++Axis)
        {
            // Comparing bit patterns tells -0 from +0, which a float comparison would treat as
            // equal.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(Min[Axis]), std::bit_cast<std::uint32_t>(ReferenceMin[Axis]))
                << Case.Name << ", axis " << Axis;
            EXPECT_EQ(std::bit_cast<std::uint32_t>(Max[Axis]), std::bit_cast<std::uint32_t>(ReferenceMax[Axis]))
                << Case.Name << ", axis " << Axis;
        }
        btOptimizedBvh* Tree = Cooked.Shape->getOptimizedBvh();
        btOptimizedBvh* ReferenceTree = Reference.getOptimizedBvh();
        ASSERT_NE(Tree, nullptr) << Case.Name;
        // Equal sizes are required before the memcmp, which takes its length from one tree and
        // would otherwise read past the end of a shorter one.
        ASSERT_EQ(Tree->getQuantizedNodeArray().size(), ReferenceTree->getQuantizedNodeArray().size()) << Case.Name;
        EXPECT_EQ(
            std::memcmp(&Tree->getQuantizedNodeArray()[0], &ReferenceTree->getQuantizedNodeArray()[0],
                        sizeof(btQuantizedBvhNode) * static_cast<std::size_t>(Tree->getQuantizedNodeArray().size())),
            0)
            << Case.Name << ": the same tree node for node";
    }
}

// Positions equal bit for bit as floats become one vertex, whatever their input numbers; -0 and +0 stay apart, an
// unused position is left out, and every triangle keeps its corners' values in its own order.
TEST(TriangleMeshGeometry, EqualPositionsShareOneVertex)
{
    struct FMergeCase
    {
        const char* Name;
        std::vector<FVector> Positions; // cm
        std::vector<std::int32_t> Indices;
        std::size_t Vertices;
        bool bLargeIndices;
    };
    std::vector<FVector> Grid;
    std::vector<std::int32_t> GridIndices;
    for (int I = 0; I < 30000; ++I)
    {
        // Three corners of their own per triangle on a 100 x 100 grid without its far corner: 90000 inputs, 9999
        // places.
        const int X = I % 99, Y = (I / 99) % 99;
        // X and Y run from 0 to 98 and no triangle uses the corner (X + 1, Y + 1), so (99, 99) is
        // not reached: 100 * 100 - 1 = 9999 places. The 30000 triangles go over the 99 * 99 = 9801
        // cells about three times, so most places come from many inputs.
        Grid.insert(Grid.end(), {FVector(X, Y, 0), FVector(X + 1, Y, 0), FVector(X, Y + 1, 0)});
        GridIndices.insert(GridIndices.end(), {3 * I, 3 * I + 1, 3 * I + 2});
    }
    // The index width has to follow the merged count: the grid's 90000 inputs would not fit 16
    // bits, but its 9999 vertices do. In the case of meeting corners, positions 0 and 1 become one
    // vertex while their indices differ, so the triangle is kept with two vertices.
    const FMergeCase Cases[] = {
        {"two faces on a shared edge",
         {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}},
         {0, 1, 2, 3, 4, 5},
         4,
         false},
        {"minus zero apart from zero",
         {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {-0.0, 0, 0}},
         {0, 1, 2, 3, 2, 1},
         4,
         false},
        {"an unused position left out", {{0, 0, 0}, {5, 5, 5}, {100, 0, 0}, {0, 100, 0}}, {0, 2, 3}, 3, false},
        {"a triangle whose corners meet as floats stays", {{0, 0, 0}, {1e-46, 0, 0}, {0, 100, 0}}, {0, 1, 2}, 2, false},
        {"more inputs than 16 bits can number, merged below it", Grid, GridIndices, 9999, false},
    };
    for (const FMergeCase& Case : Cases)
    {
        const std::shared_ptr<const FTriangleMeshGeometry> Mesh = BuildTriangleMesh(Case.Positions, Case.Indices);
        ASSERT_NE(Mesh, nullptr) << Case.Name;
        EXPECT_EQ(Mesh->Vertices.size(), Case.Vertices) << Case.Name;
        EXPECT_EQ(Mesh->bLargeIndices, Case.bLargeIndices) << Case.Name;
        // No input triangle may be dropped here, because the loop below pairs mesh triangle T with
        // the input indices from 3 * T on.
        ASSERT_EQ(Mesh->GetTriangleCount(), static_cast<std::int32_t>(Case.Indices.size() / 3)) << Case.Name;
        // The cooked array holds three numbers per merged vertex: four vertices make 12.
        ASSERT_EQ(Mesh->Cooked->VerticesMetres.size(), 3 * Mesh->Vertices.size()) << Case.Name;
        for (std::int32_t T = 0; T < Mesh->GetTriangleCount(); ++T)
        {
            for (int K = 0; K < 3; ++K)
            {
                const FVector& P = Case.Positions[static_cast<std::size_t>(Case.Indices[3 * T + K])];
                const FFloatVertex Expected{static_cast<float>(P.X), static_cast<float>(P.Y), static_cast<float>(P.Z)};
                const std::uint32_t Index = Mesh->GetIndex(T, K);
                // The index is checked before it is used, so a bad one ends the test instead of
                // reading outside the vertex array.
                ASSERT_LT(Index, Mesh->Vertices.size()) << Case.Name;
                // The byte comparison also catches a -0 corner that was merged into +0, which ==
                // would let through.
                EXPECT_EQ(std::memcmp(&Mesh->Vertices[Index], &Expected, sizeof(Expected)), 0) << Case.Name;
            }
        }
    }
}
