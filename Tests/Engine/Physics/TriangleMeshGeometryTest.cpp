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
        Strip.emplace_back(I * 37.5 - 700.0, (I % 2) * 120.0 - 60.0, (I % 5) * -13.25);
        if (I >= 2)
        {
            StripIndices.insert(StripIndices.end(), {I - 2, I - 1, I});
        }
    }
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
    };
    for (const FCase& Case : Cases)
    {
        const std::shared_ptr<const FTriangleMeshGeometry> Mesh = BuildTriangleMesh(Case.Positions, Case.Indices);
        ASSERT_NE(Mesh, nullptr) << Case.Name;
        EXPECT_EQ(Mesh->LocalBounds, UsedBox(*Mesh)) << Case.Name;
        FBulletTriangleMesh& Cooked = const_cast<FBulletTriangleMesh&>(*Mesh->Cooked);
        btTriangleIndexVertexArray Plain(static_cast<int>(Cooked.Indices.size() / 3), Cooked.Indices.data(),
                                         static_cast<int>(3 * sizeof(int)),
                                         static_cast<int>(Cooked.VerticesMetres.size() / 3),
                                         Cooked.VerticesMetres.data(), static_cast<int>(3 * sizeof(btScalar)));
        btBvhTriangleMeshShape Reference(&Plain, true, true);
        Reference.setMargin(0.0f);

        btTransform Identity;
        Identity.setIdentity();
        btVector3 Min, Max, ReferenceMin, ReferenceMax;
        Cooked.Shape->getAabb(Identity, Min, Max);
        Reference.getAabb(Identity, ReferenceMin, ReferenceMax);
        for (int Axis = 0; Axis < 3; ++Axis)
        {
            EXPECT_EQ(std::bit_cast<std::uint32_t>(Min[Axis]), std::bit_cast<std::uint32_t>(ReferenceMin[Axis]))
                << Case.Name << ", axis " << Axis;
            EXPECT_EQ(std::bit_cast<std::uint32_t>(Max[Axis]), std::bit_cast<std::uint32_t>(ReferenceMax[Axis]))
                << Case.Name << ", axis " << Axis;
        }
        btOptimizedBvh* Tree = Cooked.Shape->getOptimizedBvh();
        btOptimizedBvh* ReferenceTree = Reference.getOptimizedBvh();
        ASSERT_NE(Tree, nullptr) << Case.Name;
        ASSERT_EQ(Tree->getQuantizedNodeArray().size(), ReferenceTree->getQuantizedNodeArray().size()) << Case.Name;
        EXPECT_EQ(
            std::memcmp(&Tree->getQuantizedNodeArray()[0], &ReferenceTree->getQuantizedNodeArray()[0],
                        sizeof(btQuantizedBvhNode) * static_cast<std::size_t>(Tree->getQuantizedNodeArray().size())),
            0)
            << Case.Name << ": the same tree node for node";
    }
}
