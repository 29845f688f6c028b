// The per-wheel cache of the mesh contact solver: the prepared geometry of the last triangle set (mesh
// triangles, patches, per-cell lists and columns), up to three earlier sets for reuse, the cell-result cache and
// the scratch of one solve, all kept so that a steady stream of calls allocates nothing.
#pragma once

#include "Drovane/Course/KorvathCourseVector.h"
#include "Drovane/Dynamics/MeshContact/KorvathColumnInterval.h"
#include "Drovane/Dynamics/MeshContact/KorvathContactCandidate.h"
#include "Drovane/Dynamics/MeshContact/KorvathMeshColumn.h"
#include "Drovane/Dynamics/MeshContact/KorvathMeshPatch.h"
#include "Drovane/Dynamics/MeshContact/KorvathMeshTriangle.h"
#include "Drovane/Dynamics/MeshContact/KorvathPlanPoint.h"
#include "Drovane/Dynamics/WheelContact/KorvathContactTriangle.h"
#include "Drovane/Dynamics/WheelContact/KorvathPatchIntegral.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

struct FKorvathCellResultCache;

// Flags of CellSampleFlags: the cell was visited (not left out by the slab), visiting it ruled out the single
// flat patch, and its one centre column was made through the cell-result cache's path for a cell whose every
// patch holds the centre with no open edge near.
inline constexpr std::uint8_t KorvathCellSampled = 1;
inline constexpr std::uint8_t KorvathCellClearsFlat = 2;
inline constexpr std::uint8_t KorvathCellInteriorColumn = 4;

// One edge use while a patch's open edges are counted: its key, its end points in key order and when it was
// first seen.
struct FKorvathPatchEdgeUse
{
    std::array<std::int64_t, 6> Key{};
    double Ends[4] = {}; // m: x1, y1, x2, y2
    std::uint32_t Order = 0;
    std::int32_t Uses = 0; // members using the edge, where uses are counted per record
};

// One plan polygon of a triangle clipped to a cell: a triangle cut by four half-planes has at most seven corners.
struct FKorvathCellPolygon
{
    FKorvathPlanPoint Points[8];
    std::int32_t Count = 0;
};

// One wheel's cache, used by one thread at a time. The "set" fields describe the prepared set and move between
// the record and its history as a whole; everything else stays with the record and is rebuilt when needed.
struct FKorvathMeshContactCache
{
    std::vector<FKorvathContactTriangle> Triangles; // copy of the set's input triangles
    std::vector<FKorvathMeshTriangle> MeshTriangles;
    std::vector<FKorvathMeshPatch> Patches;
    std::vector<FKorvathMeshColumn> Columns;
    // Per mesh triangle, the cells its plan box widened by 1e-10 m meets, for any range: first and last column,
    // first and last row (none when first > last); made for cells of CellRunsSize (m; 0 = not made).
    std::vector<std::array<std::int32_t, 4>> TriangleCellRuns;
    double CellRunsSize = 0.0;
    bool bAnySourcedTriangle = false;    // some mesh triangle has a sample source
    bool bAnySourcelessTriangle = false; // some mesh triangle has none
    std::int32_t CellMinX = 0;           // cell range of the set (column x, row y), cells of CellSize
    std::int32_t CellMinY = 0;
    std::int32_t CellMaxX = -1;
    std::int32_t CellMaxY = -1;
    double CellSize = 0.0;                           // m; 0 = no valid set
    double BaseHeight = 0.0;                         // m; -1e100 without base ground
    bool UseSlab = false;                            // the set serves only while the whole tyre stays inside the slab
    FKorvathCourseVector SlabAxis{1.0, 0.0, 0.0};    // horizontal unit vector along the wheel axis
    FKorvathCourseVector SlabForward{0.0, 1.0, 0.0}; // horizontal unit vector across it
    double SlabAxisMin = 0.0;                        // m, slab bounds along the two directions
    double SlabAxisMax = 0.0;
    double SlabForwardMin = 0.0;
    double SlabForwardMax = 0.0;
    std::int32_t FlatPatchTriangle = -1; // mesh triangle of the one flat patch covering every cell, else -1
    std::uint64_t BuildStamp = 0;        // which rebuild of this record made the set; 0 = none
    bool bBuiltForCellRange = false;     // the set was built for a call with a fixed cell range
    // Names the bytes of Triangles: sets holding the same nonzero value hold byte-equal copies; 0 = not known.
    std::uint64_t TrianglesContent = 0;
    // A caller's stamp of triangles a full comparison found equal to Triangles (every compared number ==, so no
    // NaN), which a later call with that stamp need not compare again; 0 = none. Cleared whenever Triangles change.
    std::uint64_t MatchedTrianglesStamp = 0;
    bool bSampledWithCellCache = false; // its cells were sampled through the cell-result cache
    // Per cell of the set's range, row-major: where the cell's columns start in Columns (one entry more than
    // cells, the last being the column count; empty when the set has no such table), how the cell was sampled
    // (KorvathCellSampled, KorvathCellClearsFlat) and the extremes of its columns' intervals.
    std::vector<std::size_t> CellColumnStarts;
    std::vector<std::uint8_t> CellSampleFlags;
    std::vector<double> CellTops;    // m: highest interval top of the cell, -infinity without one
    std::vector<double> CellBottoms; // m: lowest interval bottom of the cell, +infinity without one
    // The cell's intervals split into a lower layer (those starting at or below the lowest top of the cell) and
    // the rest, so that a slab overhead does not hide the ground: the highest top of the lower layer and the
    // lowest bottom of the others (m; +infinity without any).
    std::vector<double> CellLowTops;
    std::vector<double> CellHighBottoms;

    std::vector<std::shared_ptr<FKorvathMeshContactCache>> History; // at most 3, most recently used first
    std::shared_ptr<FKorvathCellResultCache> CellCache;             // created on first need

    // Per input triangle, scratch of the column integration. The first three and TriangleTouched are all zero
    // between calls: a call clears only the entries it touched, listed in TouchedTriangles.
    std::vector<FKorvathPatchIntegral> TriangleIntegrals;
    std::vector<double> TriangleWeights;
    std::vector<FKorvathCourseVector> TrianglePoints;
    std::vector<std::uint8_t> TriangleTouched;
    std::vector<std::size_t> TouchedTriangles;
    std::vector<FKorvathCourseVector> BaseForces;
    std::vector<FKorvathCourseVector> BaseMoments;
    std::vector<FKorvathContactCandidate> Candidates;

    // Scratch of the patch joining.
    // The joining's stamped table of owner rows and edge ids: word 0 holds the current stamp, then two words per
    // slot (key; stamp << 32 | value).
    std::vector<std::size_t> NeighbourScratch;
    std::vector<std::int32_t> Parents;          // union-find over mesh-triangle ids
    std::vector<const void*> GroupSources;      // distinct sample sources, in order of first appearance
    std::vector<std::size_t> GroupMembers;      // mesh-triangle ids of the group being joined
    std::vector<std::int32_t> RootPatch;        // union-find root -> patch, -1 = none yet
    std::vector<std::size_t> TrianglePatch;     // mesh-triangle id -> its patch
    std::vector<FKorvathPatchEdgeUse> EdgeUses; // edge uses of the patch being bounded
    std::vector<std::pair<std::uint32_t, std::size_t>> OpenEdges; // (first use, edge use) of edges used once
    const FKorvathCourseTriangleIndex* CommonOwner = nullptr;     // owner of the sourceless group, when it applies
    std::uint64_t LastBuildStamp = 0;                             // stamp given to the latest rebuild of this record
    std::uint64_t PatchBuildStamp = 0; // the set whose patches TrianglePatch and CommonOwner describe

    // The compressed per-cell triangle lists of the set's cell range.
    std::vector<std::size_t> CellCounts;
    std::vector<std::size_t> CellOffsets;
    std::vector<std::size_t> CellCursor;
    std::vector<std::size_t> CellTriangles;
    std::vector<std::uint8_t> BoundaryMasks; // patch-major, one byte per patch and cell

    // Scratch of the column sampling: a cell's patches, its key, its triangles' input positions and the plan
    // polygons of the non-manifold coverage test.
    std::vector<std::pair<std::size_t, bool>> CellPatches; // (patch, interior)
    std::vector<std::uint64_t> CellKey;
    std::vector<std::uint64_t> CellInputs;
    std::vector<std::vector<FKorvathPlanPoint>> CoverPolygons;
    std::vector<FKorvathCellPolygon> CellPolygons; // per triangle of the cell's list
    std::vector<std::size_t> EarlierTriangles;     // earlier triangles of the list that may cut a piece's columns
    std::vector<std::uint32_t> EarlierInside;      // per earlier triangle: bit k set when it covers rule point k
    // Per column of cells: the x products of the slab's two directions at the column's two edges (m).
    std::vector<double> SlabColumnTerms;
    // Interval lists of dropped columns, handed to new columns so that their storage is reused.
    std::vector<std::vector<FKorvathColumnInterval>> SpareIntervals;
    std::vector<FKorvathMeshPatch> SparePatches;

    // A set of other triangles over neighbouring cells, which the caller may name for the length of one call (null
    // otherwise; not owned): a rebuild's cells that both sets list alike may take its centre columns.
    const FKorvathMeshContactCache* OverlapSet = nullptr;
    std::size_t OverlapCellsTaken = 0; // cells the latest rebuild took from an overlapping set
    // Scratch of that reuse, ~0 meaning none: per input triangle of the other set, the position of its equal among
    // this set's; per mesh triangle of this set, the other set's equal mesh triangle; per mesh triangle of the
    // other set, its patch; per patch of this set, then per patch of the other, the patch it pairs with.
    std::vector<std::uint32_t> OverlapInputs;
    std::vector<std::uint32_t> OverlapMeshes;
    std::vector<std::uint32_t> OverlapPatchOf;
    std::vector<std::uint32_t> OverlapPatchPairs;

    // The walk of the call's triangles that tests whether they all lie below the tyre: the caller's stamp they
    // carry (0 = none), their count, how many the walk has passed, whether all of those have finite coordinates
    // and their highest vertex height (m). Valid for any set, so it stays with the record.
    std::uint64_t WholeStamp = 0;
    std::size_t WholeCount = 0;
    std::size_t WholeWalked = 0;
    bool bWholeFinite = true;
    double WholeTop = 0.0;
    // The flat patch's motion test (every mesh triangle moves like the patch's reference): its answer for the
    // call's triangles under a caller's stamp (0 = none) and the set of that build and content stamp.
    std::uint64_t MotionStamp = 0;
    std::uint64_t MotionBuildStamp = 0;
    std::uint64_t MotionContent = 0;
    bool bMotionAlike = false;

    FKorvathMeshContactCache();
    FKorvathMeshContactCache(const FKorvathMeshContactCache&) = delete;
    FKorvathMeshContactCache& operator=(const FKorvathMeshContactCache&) = delete;
    ~FKorvathMeshContactCache();

    // Empties every list, drops the set (empty cell range, no slab), the history and the cell-result cache.
    void Reset();
};

// The row-major index of cell (column J, row I) within Set's cell range; the caller vouches that the range holds it.
inline std::size_t MeshCellIndex(const FKorvathMeshContactCache& Set, std::int64_t J, std::int64_t I)
{
    const std::int64_t Nx = std::int64_t{Set.CellMaxX} - Set.CellMinX + 1;
    return static_cast<std::size_t>((I - Set.CellMinY) * Nx + (J - Set.CellMinX));
}

// Exchanges the prepared-set fields of two records, with the per-cell triangle lists of each set; history,
// cell-result cache and scratch stay put.
void ExchangeMeshContactSets(FKorvathMeshContactCache& A, FKorvathMeshContactCache& B);

// Empties Patches, keeping their inner storage in the record's spares for the next rebuild. The columns stay:
// the next sampling overwrites them in place.
void RecycleMeshContactPatches(FKorvathMeshContactCache& Cache);
