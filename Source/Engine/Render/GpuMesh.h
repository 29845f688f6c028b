// Vertex and index buffers of one mesh on the GPU (positions, normals and linear colours as floats, 32-bit
// indices), with an optional per-instance stream of component-space matrices and a custom data float. GL thread.
#pragma once

#include "Engine/Core/Color.h"
#include "Engine/Core/Transform.h"
#include "Engine/Core/Vector.h"

#include <cstdint>
#include <span>
#include <vector>

class FGpuMesh
{
public:
    FGpuMesh() = default;
    ~FGpuMesh();
    FGpuMesh(const FGpuMesh&) = delete;
    FGpuMesh& operator=(const FGpuMesh&) = delete;

    // Uploads the streams; Normals and Colors may be empty (up and white are used). Buffers of the same sizes are
    // rewritten in place, others reallocated. Indices out of range are dropped with their triangle.
    void Upload(std::span<const FVector> Positions, std::span<const FVector> Normals,
                std::span<const FLinearColor> Colors, std::span<const std::int32_t> Indices);
    // Per-instance data: each transform (component space) and its custom data float 0 (1 when there is none).
    void UploadInstances(std::span<const FTransform> Transforms, std::span<const float> CustomData0);

    void Draw() const;
    void DrawInstanced() const;
    std::int32_t GetIndexCount() const { return IndexCount; }
    std::int32_t GetInstanceCount() const { return InstanceCount; }
    bool IsEmpty() const { return IndexCount == 0; }
    // Counts uploads that reallocated the vertex buffer (in-place updates do not).
    std::uint32_t GetAllocationCount() const { return AllocationCount; }

    void Release();

private:
    unsigned VertexArray = 0;
    unsigned VertexBuffer = 0;
    unsigned IndexBuffer = 0;
    unsigned InstanceBuffer = 0;
    std::int32_t VertexCount = 0;
    std::int32_t IndexCount = 0;
    std::int32_t InstanceCount = 0;
    std::int32_t InstanceCapacity = 0;
    std::uint32_t AllocationCount = 0;
    std::vector<float> Staging;
    std::vector<std::uint32_t> IndexStaging;
};
