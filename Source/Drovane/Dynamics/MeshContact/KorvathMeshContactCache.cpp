/*
 * Empties, exchanges and recycles the storage of a wheel's mesh contact record. A prepared set is
 * spread over parallel lists and scalars that agree only as a group, so the exchange moves them
 * together and leaves the scratch behind. It lets two records trade sets without copying list
 * elements, while recycling hands old patches to the spares that BuildMeshPatches draws from
 * before it makes new ones. Nothing here locks, so a record needs one user at a time.
 */
#include "Drovane/Dynamics/MeshContact/KorvathMeshContactCache.h"

#include "Drovane/Dynamics/MeshContact/KorvathCellResultCache.h"

FKorvathMeshContactCache::FKorvathMeshContactCache() = default;

FKorvathMeshContactCache::~FKorvathMeshContactCache() = default;

void FKorvathMeshContactCache::Reset()
{
    // Clearing keeps each outer vector's capacity, but lists nested in patches and spares are
    // freed with their elements.
    Triangles.clear();
    MeshTriangles.clear();
    Patches.clear();
    Columns.clear();
    TriangleCellRuns.clear();
    CellRunsSize = 0.0;
    bAnySourcedTriangle = false;
    bAnySourcelessTriangle = false;
    CellMinX = 0;
    CellMinY = 0;
    // A maximum of -1 against a minimum of 0 gives a width of -1 - 0 + 1 = 0, so the range holds
    // no cell.
    CellMaxX = -1;
    CellMaxY = -1;
    CellSize = 0.0;
    BaseHeight = 0.0;
    UseSlab = false;
    SlabAxis = {1.0, 0.0, 0.0};
    SlabForward = {0.0, 1.0, 0.0};
    SlabAxisMin = 0.0;
    SlabAxisMax = 0.0;
    SlabForwardMin = 0.0;
    SlabForwardMax = 0.0;
    FlatPatchTriangle = -1;
    BuildStamp = 0;
    bBuiltForCellRange = false;
    // Both stamps vouch for the bytes of Triangles, so they must not outlive the list emptied
    // above.
    TrianglesContent = 0;
    MatchedTrianglesStamp = 0;
    bSampledWithCellCache = false;
    CellColumnStarts.clear();
    CellSampleFlags.clear();
    CellTops.clear();
    CellBottoms.clear();
    CellLowTops.clear();
    CellHighBottoms.clear();
    History.clear();
    CellCache.reset();
    TriangleIntegrals.clear();
    TriangleWeights.clear();
    TrianglePoints.clear();
    TriangleTouched.clear();
    TouchedTriangles.clear();
    BaseForces.clear();
    BaseMoments.clear();
    Candidates.clear();
    // MakeWordTable regrows the empty storage with zeros and restarts its stamp at 1, which no
    // zeroed slot matches.
    NeighbourScratch.clear();
    Parents.clear();
    GroupSources.clear();
    GroupMembers.clear();
    RootPatch.clear();
    TrianglePatch.clear();
    EdgeUses.clear();
    OpenEdges.clear();
    CommonOwner = nullptr;
    LastBuildStamp = 0;
    PatchBuildStamp = 0;
    CellCounts.clear();
    CellOffsets.clear();
    CellCursor.clear();
    CellTriangles.clear();
    BoundaryMasks.clear();
    CellPatches.clear();
    CellKey.clear();
    CellInputs.clear();
    CoverPolygons.clear();
    CellPolygons.clear();
    EarlierTriangles.clear();
    EarlierInside.clear();
    SlabColumnTerms.clear();
    SpareIntervals.clear();
    SparePatches.clear();
    OverlapSet = nullptr;
    OverlapCellsTaken = 0;
    OverlapInputs.clear();
    OverlapMeshes.clear();
    OverlapPatchOf.clear();
    OverlapPatchPairs.clear();
}

void ExchangeMeshContactSets(FKorvathMeshContactCache& A, FKorvathMeshContactCache& B)
{
    using std::swap;
    swap(A.Triangles, B.Triangles);
    swap(A.MeshTriangles, B.MeshTriangles);
    swap(A.Patches, B.Patches);
    swap(A.Columns, B.Columns);
    swap(A.TriangleCellRuns, B.TriangleCellRuns);
    swap(A.CellRunsSize, B.CellRunsSize);
    swap(A.bAnySourcedTriangle, B.bAnySourcedTriangle);
    swap(A.bAnySourcelessTriangle, B.bAnySourcelessTriangle);
    // The range must travel with the per-cell lists, because MeshCellIndex derives positions from
    // it: for columns 2 to 5 and rows from 1, cell (3, 2) is (2 - 1) * 4 + (3 - 2) = 5.
    swap(A.CellMinX, B.CellMinX);
    swap(A.CellMinY, B.CellMinY);
    swap(A.CellMaxX, B.CellMaxX);
    swap(A.CellMaxY, B.CellMaxY);
    swap(A.CellSize, B.CellSize);
    swap(A.BaseHeight, B.BaseHeight);
    swap(A.UseSlab, B.UseSlab);
    swap(A.SlabAxis, B.SlabAxis);
    swap(A.SlabForward, B.SlabForward);
    swap(A.SlabAxisMin, B.SlabAxisMin);
    swap(A.SlabAxisMax, B.SlabAxisMax);
    swap(A.SlabForwardMin, B.SlabForwardMin);
    swap(A.SlabForwardMax, B.SlabForwardMax);
    swap(A.FlatPatchTriangle, B.FlatPatchTriangle);
    swap(A.BuildStamp, B.BuildStamp);
    swap(A.bBuiltForCellRange, B.bBuiltForCellRange);
    swap(A.TrianglesContent, B.TrianglesContent);
    swap(A.MatchedTrianglesStamp, B.MatchedTrianglesStamp);
    swap(A.bSampledWithCellCache, B.bSampledWithCellCache);
    swap(A.CellColumnStarts, B.CellColumnStarts);
    swap(A.CellSampleFlags, B.CellSampleFlags);
    swap(A.CellTops, B.CellTops);
    swap(A.CellBottoms, B.CellBottoms);
    swap(A.CellLowTops, B.CellLowTops);
    swap(A.CellHighBottoms, B.CellHighBottoms);
    // The flat-patch blend reads the per-cell lists of the set it integrates, so they travel with it.
    swap(A.CellCounts, B.CellCounts);
    swap(A.CellOffsets, B.CellOffsets);
    swap(A.CellTriangles, B.CellTriangles);
}

void RecycleMeshContactPatches(FKorvathMeshContactCache& Cache)
{
    for (FKorvathMeshPatch& Patch : Cache.Patches)
    {
        // Clearing before the move keeps the capacity of both lists; the flags and Reference can
        // stay stale because BuildMeshPatches sets them on reuse.
        Patch.Members.clear();
        Patch.Boundary.clear();
        Cache.SparePatches.push_back(std::move(Patch));
    }
    Cache.Patches.clear();
}
