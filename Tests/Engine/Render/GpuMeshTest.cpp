#include "Engine/Render/GpuMesh.h"
#include "RenderTestWorld.h"

#include <vector>

namespace
{
using GpuMesh = RenderTestWorld;
} // namespace

// Copies of a vertex equal in every stream become one on the GPU; copies that differ in any stream stay apart;
// vertices no triangle uses and triangles with an index out of range are left out; the triangles keep their
// order, in runs of a fixed size with their boxes.
TEST_F(GpuMesh, UploadMergesEqualVerticesAndChunksTheTrianglesInOrder)
{
    ASSERT_TRUE(FRenderModule::Get().DrawWorld(World, View)) << "a current context for the buffers";
    struct FCase
    {
        const char* Name;
        std::vector<FVector> Positions;
        std::vector<FVector> Normals;
        std::vector<std::int32_t> Indices;
        std::int32_t Vertices;
        std::int32_t IndexCount;
    };
    const FVector Up = FVector::UpVector;
    const FVector Side(1.0, 0.0, 0.0);
    const FCase Cases[] = {
        {"two triangles with three fresh vertices each, sharing an edge",
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
         {Up, Up, Up, Up, Up, Up},
         {0, 1, 2, 3, 4, 5},
         4,
         6},
        {"the shared edge's copies with another normal",
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
         {Up, Up, Up, Side, Side, Side},
         {0, 1, 2, 3, 4, 5},
         6,
         6},
        {"an unused vertex and a triangle out of range",
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}},
         {},
         {0, 1, 2, 0, 1, 9},
         3,
         3},
        {"nothing to draw", {{0, 0, 0}}, {}, {}, 0, 0},
    };
    for (const FCase& Case : Cases)
    {
        FGpuMesh Mesh;
        Mesh.Upload(Case.Positions, Case.Normals, {}, Case.Indices);
        EXPECT_EQ(Mesh.GetVertexCount(), Case.Vertices) << Case.Name;
        EXPECT_EQ(Mesh.GetIndexCount(), Case.IndexCount) << Case.Name;
        EXPECT_EQ(Mesh.GetChunks().size(), Case.IndexCount > 0 ? 1u : 0u) << Case.Name;
        EXPECT_EQ(Mesh.GetBounds().bIsValid, Case.IndexCount > 0) << Case.Name;
        Mesh.Release();
    }

    // A strip of 1,200 triangles along X: three chunks of 512, 512 and 176 triangles, each boxing its own stretch.
    std::vector<FVector> Positions;
    std::vector<std::int32_t> Indices;
    for (int Quad = 0; Quad < 600; ++Quad)
    {
        const auto First = static_cast<std::int32_t>(Positions.size());
        Positions.insert(
            Positions.end(),
            {{Quad * 10.0, 0, 0}, {Quad * 10.0 + 10.0, 0, 0}, {Quad * 10.0, 10, 0}, {Quad * 10.0 + 10.0, 10, 0}});
        Indices.insert(Indices.end(), {First, First + 1, First + 2, First + 1, First + 3, First + 2});
    }
    FGpuMesh Strip;
    Strip.Upload(Positions, {}, {}, Indices);
    ASSERT_EQ(Strip.GetChunks().size(), 3u);
    const std::int32_t Expected[][2] = {{0, 1536}, {1536, 1536}, {3072, 528}};
    for (std::size_t Index = 0; Index < 3; ++Index)
    {
        const FGpuMesh::FChunk& Chunk = Strip.GetChunks()[Index];
        EXPECT_EQ(Chunk.FirstIndex, Expected[Index][0]) << "chunk " << Index;
        EXPECT_EQ(Chunk.IndexCount, Expected[Index][1]) << "chunk " << Index;
        EXPECT_DOUBLE_EQ(Chunk.Bounds.Min.X, Chunk.FirstIndex / 6 * 10.0) << "chunk " << Index;
        EXPECT_DOUBLE_EQ(Chunk.Bounds.Max.X, (Chunk.FirstIndex + Chunk.IndexCount) / 6 * 10.0) << "chunk " << Index;
    }
    EXPECT_DOUBLE_EQ(Strip.GetBounds().Max.X, 6000.0);
    Strip.Release();
}
