// How the course triangles of one wheel's region connect: the row map from course index rows to region
// positions, the crease pairs (neighbours that bend) and the edge index that proves the region's patches form
// a clean edge-connected set.
#pragma once

#include "Drovane/Dynamics/KorvathContactTriangle.h"
#include "Drovane/Dynamics/KorvathMeshIndexStamp.h"
#include "Drovane/Dynamics/KorvathMeshPatch.h"
#include "Drovane/Dynamics/KorvathMeshTriangle.h"
#include "Drovane/Dynamics/KorvathOpenHashIndex.h"
#include "Drovane/Dynamics/KorvathTrianglePlane.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

struct FKorvathEdgeKeyHash
{
    std::size_t operator()(const std::array<std::int64_t, 6>& Key) const;
};

// One per region context, used by one thread at a time. The open index serves while the budget holds it;
// the standard maps are the fallback.
struct FKorvathRegionMeshIndex
{
    static constexpr std::uint64_t DefaultBudgetBytes = 4u << 20;

    std::vector<FKorvathTrianglePlane> Planes; // per region triangle
    FKorvathOpenHashIndex OpenIndex;
    bool bOpenRowsActive = false;                           // rows are in OpenIndex, else in RowMap
    std::unordered_map<std::uint64_t, std::int64_t> RowMap; // owner row -> region position
    std::unordered_map<std::array<std::int64_t, 6>, FKorvathOpenHashIndex::FEdgeSlot, FKorvathEdgeKeyHash> EdgeMap;
    std::vector<bool> Covered; // per mesh triangle, while an edge index is built
    std::uint64_t BudgetBytes = DefaultBudgetBytes;
    std::uint64_t Fallbacks = 0;       // builds that fell back to the standard map
    std::uint64_t StampReuses = 0;     // edge indexes keyed by the course's edge ids
    std::uint64_t StampedEdgeKeys = 0; // edge keys taken from the edge ids
    std::uint64_t Edges = 0;           // distinct edges stored
    bool bUsedEdgeIds = false;         // the last edge index was keyed by edge ids

    FKorvathRegionMeshIndex();
};

// Maps every triangle's owner row to its position and computes its plane record. Fails for no triangles, a
// triangle without the first one's owner, with a surface source, with a row outside the owner, a repeated row
// or a degenerate triangle.
bool BuildTriangleIndex(std::span<const FKorvathContactTriangle> Triangles, std::vector<FKorvathTrianglePlane>& Planes,
                        FKorvathRegionMeshIndex& MeshIndex, std::uint64_t BudgetBytes, std::uint64_t& Fallbacks);

// The region position of an owner row, or -1.
std::int64_t FindRow(const FKorvathRegionMeshIndex& MeshIndex, std::uint64_t Row);

// Two course triangles of one owner that list each other as neighbours, share an edge (two vertices within
// 1e-8 m) and carry the same slab and surface.
bool TrianglesAreNeighbours(const FKorvathContactTriangle& A, const FKorvathContactTriangle& B,
                            const FKorvathTrianglePlane& PlaneA, const FKorvathTrianglePlane& PlaneB);

// The neighbour pairs (region positions, ascending, unique) that are not coplanar; false when there are none or
// the triangles cannot be indexed. Without a mesh index a temporary one is used.
bool BuildTriangleNeighbourPairs(std::span<const FKorvathContactTriangle> Triangles,
                                 std::vector<std::pair<std::size_t, std::size_t>>& Pairs,
                                 FKorvathRegionMeshIndex* MeshIndex);

// The prepared set's triangle copies are exactly the stamped region's triangles, bit for bit, with valid edge
// records, so its edges may be keyed by the course's edge ids.
bool EdgeIndexSourceMatches(std::span<const FKorvathContactTriangle> CacheTriangles,
                            const FKorvathMeshIndexStamp* Stamp,
                            std::span<const FKorvathContactTriangle> RegionTriangles);

// Checks that every mesh triangle of the prepared set belongs to exactly one manifold patch and that each edge
// inside a patch is shared by exactly two neighbouring triangles. CacheTriangles, MeshTriangles and Patches are
// the prepared set's.
bool BuildRegionEdgeIndex(std::span<const FKorvathContactTriangle> CacheTriangles,
                          std::span<const FKorvathMeshTriangle> MeshTriangles,
                          std::span<const FKorvathMeshPatch> Patches, FKorvathRegionMeshIndex& MeshIndex,
                          const FKorvathMeshIndexStamp* Stamp,
                          std::span<const FKorvathContactTriangle> RegionTriangles);
