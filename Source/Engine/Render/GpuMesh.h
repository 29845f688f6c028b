// Vertex and index buffers of one mesh on the GPU (positions, normals and linear colours as floats, 32-bit
// indices), with an optional per-instance stream of component-space matrices and a custom data float. GL thread.
#pragma once

#include "Engine/Core/Box.h"
#include "Engine/Core/Color.h"
#include "Engine/Core/Transform.h"
#include "Engine/Core/Vector.h"

#include <cstdint>
#include <span>
#include <vector>

class FGpuMesh
{
public:
    // A run of consecutive triangles in the index buffer with the box around its vertices, so that a renderer can
    // skip the runs a view cannot see while drawing the rest in their original order.
    struct FChunk
    {
        std::int32_t FirstIndex = 0;
        std::int32_t IndexCount = 0;
        FBox Bounds; // cm, mesh space, of the positions as the GPU holds them
    };
    static constexpr std::int32_t ChunkTriangles = 512;

    FGpuMesh() = default;
    ~FGpuMesh();
    FGpuMesh(const FGpuMesh&) = delete;
    FGpuMesh& operator=(const FGpuMesh&) = delete;

    // Uploads the streams; Normals and Colors may be empty (up and white are used). Copies of a vertex (equal in
    // every stream) become one and unused vertices are left out, which draws the same triangles with less vertex
    // work. Buffers of the same sizes are rewritten in place, others reallocated. Indices out of range are dropped
    // with their triangle.
    void Upload(std::span<const FVector> Positions, std::span<const FVector> Normals,
                std::span<const FLinearColor> Colors, std::span<const std::int32_t> Indices);
    // Per-instance data: each transform (component space) and its custom data float 0 (1 when there is none).
    void UploadInstances(std::span<const FTransform> Transforms, std::span<const float> CustomData0);

    void Draw() const;
    // Indices [FirstIndex, FirstIndex + IndexCount) of the index buffer.
    void DrawRange(std::int32_t FirstIndex, std::int32_t IndexCount) const;
    void DrawInstanced() const;
    std::int32_t GetIndexCount() const { return IndexCount; }
    // The runs of ChunkTriangles triangles (the last one shorter) that cover the index buffer in order.
    const std::vector<FChunk>& GetChunks() const { return Chunks; }
    // The box around every chunk (cm, mesh space); invalid for an empty mesh.
    const FBox& GetBounds() const { return Bounds; }
    // The vertices on the GPU, after merging copies.
    std::int32_t GetVertexCount() const { return VertexCount; }
    std::int32_t GetInstanceCount() const { return InstanceCount; }
    bool IsEmpty() const { return IndexCount == 0; }
    // Counts uploads that reallocated the vertex buffer (in-place updates do not).
    std::uint32_t GetAllocationCount() const { return AllocationCount; }

    void Release();

private:
    // The chunks and bounds of the welded streams about to be uploaded.
    void BuildChunks(const std::vector<float>& Staging, const std::vector<std::uint32_t>& IndexStaging);

    unsigned VertexArray = 0;
    unsigned VertexBuffer = 0;
    unsigned IndexBuffer = 0;
    unsigned InstanceBuffer = 0;
    std::int32_t VertexCount = 0;
    std::int32_t IndexCount = 0;
    std::int32_t InstanceCount = 0;
    std::int32_t InstanceCapacity = 0;
    std::uint32_t AllocationCount = 0;
    std::vector<FChunk> Chunks;
    FBox Bounds;
};
