// The per-wheel region cache of the course-surface contact: the course triangles near the footprint for the
// region path and for the crease path, the solver caches built on them, short most-recently-used histories of
// earlier regions, and the dispatch counters. Used by one thread at a time.
#pragma once

#include "Drovane/Dynamics/MeshContact/KorvathMeshCellRange.h"
#include "Drovane/Dynamics/MeshContact/KorvathMeshContactCache.h"
#include "Drovane/Dynamics/RegionContact/KorvathContactRegion.h"
#include "Drovane/Dynamics/RegionContact/KorvathCreaseRegion.h"
#include "Drovane/Dynamics/RegionContact/KorvathRegionMeshIndex.h"

#include <cstdint>
#include <memory>
#include <vector>

struct FKorvathCellResultCache;
struct FKorvathCourseSurface;
struct FKorvathCourseTriangleIndex;

struct FKorvathRegionContactContext
{
    static constexpr std::uint64_t CreaseHistoryBudget = 16u << 20; // bytes
    static constexpr std::uint64_t RegionHistoryBudget = 4u << 20;  // bytes
    static constexpr std::uint64_t CellCacheBudget = 8u << 20;      // bytes
    static constexpr std::size_t HistoryEntries = 3;

    FKorvathContactRegion BoundRegion; // the region path's region
    FKorvathCreaseRegion Crease;       // the crease path's region with its cache, pairs and flags
    FKorvathMeshContactCache BoundCache;

    std::uint64_t Calls = 0;
    std::uint64_t CreaseResults = 0;
    std::uint64_t GatheredCalls = 0;
    std::uint64_t NoCreaseCalls = 0;
    std::uint64_t EdgeIndexFailedCalls = 0;
    std::uint64_t CacheMismatchCalls = 0;
    std::uint64_t Rebuilds = 0; // prepared-set rebuilds of both solves
    std::uint64_t CreaseHistoryHits = 0;
    std::uint64_t RegionHistoryHits = 0;
    std::uint64_t RegionRetargets = 0; // region-path regions that took a new range over the same triangles
    std::uint64_t Evictions = 0;
    std::uint64_t Rejections = 0;
    std::uint64_t Rebinds = 0;
    std::uint64_t PairRebuilds = 0;
    std::uint64_t CreaseTests = 0;
    std::uint64_t CreaseTestReuses = 0;
    std::uint64_t EdgeIndexBuilds = 0;
    double TotalMilliseconds = 0.0;       // ms: rebinding, timed only with a statistics sink
    double RefreshMilliseconds = 0.0;     // ms: bringing both regions up to date
    double CreaseSolveMilliseconds = 0.0; // ms: crease-path solves
    double RegionSolveMilliseconds = 0.0; // ms: region-path solves

    FKorvathRegionMeshIndex MeshIndex; // of the crease region's triangles

    const FKorvathCourseSurface* World = nullptr; // bound surface and its triangle index at binding
    const FKorvathCourseTriangleIndex* WorldData = nullptr;
    std::shared_ptr<const FKorvathCourseTriangleIndex> WorldDataRef; // keeps a replaced index alive until rebind

    std::shared_ptr<FKorvathCellResultCache> CellCache; // created on first need

    std::vector<std::unique_ptr<FKorvathCreaseRegionEntry>> CreaseHistory; // most recently used first
    std::vector<std::unique_ptr<FKorvathContactRegion>> RegionHistory;     // most recently used first
    std::uint64_t CreaseHistoryBytes = 0;
    std::uint64_t RegionHistoryBytes = 0;

    std::vector<FKorvathContactTriangle> CombinedTriangles; // region triangles then gathered ones
    // The triangles stamp of the region CombinedTriangles were assembled from (0 = none), and the stamp naming
    // CombinedTriangles themselves, kept while neither the region nor the gathered triangles change.
    std::uint64_t CombinedRegionStamp = 0;
    std::uint64_t CombinedStamp = 0;

    FKorvathRegionContactContext();
    FKorvathRegionContactContext(const FKorvathRegionContactContext&) = delete;
    FKorvathRegionContactContext& operator=(const FKorvathRegionContactContext&) = delete;
};

// Binds the context to Surface; when the surface or its triangle index object changed, everything built on the
// old one is dropped first.
void RebindRegionContext(FKorvathRegionContactContext& Context, const FKorvathCourseSurface* Surface);

// Creates the shared cell-result cache on first need and hands it to both mesh-contact caches.
void EnsureCellResultCache(FKorvathRegionContactContext& Context);

// Brings the crease region to Range, from the history when it holds it; true when a new region was built.
bool RefreshRegionCache(FKorvathRegionContactContext& Context, const FKorvathCourseSurface* Surface,
                        const FKorvathMeshCellRange& Range);

// The same for the region path's region with its own history; a region whose triangles the new range would
// bring back unchanged takes the range without a rebuild.
void RefreshBoundRegion(FKorvathRegionContactContext& Context, const FKorvathCourseSurface* Surface,
                        const FKorvathMeshCellRange& Range);

// Bytes a mesh-contact cache is accounted at, by reserved capacity, its history included.
std::uint64_t MeshContactCacheBytes(const FKorvathMeshContactCache& Cache);
