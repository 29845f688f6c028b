// The pipeline states a primitive asks the renderer to prepare before its first draw, so that a volume shown for the
// first time mid-game does not stall the frame: what a component's collector lists, and the requests outstanding.
// Game thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class UMaterialInterface;

enum class EPSOPrecachePriority : std::uint8_t
{
    Medium,
    High,
};

// What the caller asks of every pipeline state it precaches.
struct FPSOPrecacheParams
{
    bool bReverseCulling = false; // the primitive is mirrored (its transform has a negative determinant)
    bool bCastShadow = false;     // the depth-only pass is needed too
};

// One pipeline state to prepare: a material drawn through a vertex factory.
struct FPSOPrecacheEntry
{
    const UMaterialInterface* Material = nullptr;
    std::vector<std::string> VertexFactories;
    FPSOPrecacheParams Params;
    EPSOPrecachePriority Priority = EPSOPrecachePriority::Medium;
};

// The vertex factory of meshes whose vertices are in their component's own space.
inline constexpr const char* LocalVertexFactoryName = "LocalVertexFactory";

class FPipelineStatePrecache
{
public:
    // Queues Entries and returns the request's id (never 0); an empty list is complete at once.
    static std::uint64_t Submit(std::vector<FPSOPrecacheEntry> Entries);
    // False for an id still queued; true for 0, unknown and completed ids.
    static bool IsComplete(std::uint64_t RequestId);
    // The renderer, once it has prepared everything queued so far (its shaders exist for every material).
    static void CompletePending();
    static std::size_t GetPendingCount();
    // The entries of the requests still queued, oldest first.
    static std::vector<FPSOPrecacheEntry> GetPendingEntries();
};
