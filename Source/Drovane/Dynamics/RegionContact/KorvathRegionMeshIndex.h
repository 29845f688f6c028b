// How the course triangles of one wheel's region connect: the row map from course index rows to region
// positions, the crease pairs (neighbours that bend) and the edge index that proves the region's patches form
// a clean edge-connected set.
#pragma once

#include "Drovane/Dynamics/MeshContact/KorvathMeshIndexStamp.h"
#include "Drovane/Dynamics/MeshContact/KorvathMeshPatch.h"
#include "Drovane/Dynamics/MeshContact/KorvathMeshTriangle.h"
#include "Drovane/Dynamics/MeshContact/KorvathTrianglePlane.h"
#include "Drovane/Dynamics/RegionContact/KorvathOpenHashIndex.h"
#include "Drovane/Dynamics/WheelContact/KorvathContactTriangle.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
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

    // One triangle's inputs to its row, its plane record and the neighbour test, as the latest build read them.
    struct FIndexedTriangle
    {
        std::uint64_t Bits[14] = {}; // V0, V1, V2, Thickness and BottomPlane, bit for bit
        const void* Source = nullptr;
        std::uint64_t Row = 0;
        bool bHasBottomPlane = false;
    };

    // The course index whose triangles may take the results of the latest build for the triangles it finds again
    // with the same inputs; null builds everything afresh. Held so that no other index can take its address while
    // results built on it are kept.
    std::shared_ptr<const FKorvathCourseTriangleIndex> ReuseOwner;
    // The latest build of the pairs or the edge index over ReuseOwner's triangles on the open rows: its owner and
    // budget, its triangles (naming nothing while IndexedOwner is null) and, when bIndexedPairs, their neighbour pairs.
    std::shared_ptr<const FKorvathCourseTriangleIndex> IndexedOwner;
    std::uint64_t IndexedBudget = 0;
    std::vector<FIndexedTriangle> Indexed;
    std::vector<std::pair<std::size_t, std::size_t>> IndexedPairs;
    bool bIndexedPairs = false;
    std::vector<std::pair<std::size_t, std::size_t>> MergedPairs; // scratch of a pair build
    std::vector<FKorvathTrianglePlane> EarlierPlanes; // the latest build's planes while the next one is made
    std::vector<std::int64_t> EarlierPositions;       // per triangle of a build, its latest position or -1
    std::vector<std::int64_t> LaterPositions;         // per triangle of the latest build, its new position or -1
    std::uint64_t UnchangedIndexes = 0;               // builds that found every triangle where it was
    std::uint64_t KeptTriangles = 0;                  // triangles that took their plane from the latest build
    std::uint64_t KeptPairTriangles = 0;              // triangles whose pairs with kept ones came from before

    FKorvathRegionMeshIndex();
};

// Drops the kept results of the latest build (ReuseOwner stays).
void ForgetIndexedTriangles(FKorvathRegionMeshIndex& MeshIndex);

// Maps every triangle's owner row to its position and computes its plane record, afresh (the kept results of the
// latest build are dropped). Fails for no triangles, a triangle without the first one's owner, with a surface
// source, with a row outside the owner, a repeated row or a degenerate triangle.
bool BuildTriangleIndex(std::span<const FKorvathContactTriangle> Triangles, std::vector<FKorvathTrianglePlane>& Planes,
                        FKorvathRegionMeshIndex& MeshIndex, std::uint64_t BudgetBytes, std::uint64_t& Fallbacks);

// The region position of an owner row, or -1.
std::int64_t FindRow(const FKorvathRegionMeshIndex& MeshIndex, std::uint64_t Row);

// Two course triangles of one owner that list each other as neighbours, share an edge (two vertices within
// 1e-8 m) and carry the same slab and surface.
bool TrianglesAreNeighbours(const FKorvathContactTriangle& A, const FKorvathContactTriangle& B,
                            const FKorvathTrianglePlane& PlaneA, const FKorvathTrianglePlane& PlaneB);

// The neighbour pairs (region positions, ascending, unique) that are not coplanar; false when there are none or
// the triangles cannot be indexed. Without a mesh index a temporary one is used. With one whose ReuseOwner owns
// the triangles, the triangles found again with the same inputs keep their planes and their pairs with each other
// from the latest build, and only pairs with a new triangle are tested: the same pairs as a fresh build.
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
// the prepared set's. Triangles bit for bit those of the latest build keep its rows and planes.
bool BuildRegionEdgeIndex(std::span<const FKorvathContactTriangle> CacheTriangles,
                          std::span<const FKorvathMeshTriangle> MeshTriangles,
                          std::span<const FKorvathMeshPatch> Patches, FKorvathRegionMeshIndex& MeshIndex,
                          const FKorvathMeshIndexStamp* Stamp,
                          std::span<const FKorvathContactTriangle> RegionTriangles);
