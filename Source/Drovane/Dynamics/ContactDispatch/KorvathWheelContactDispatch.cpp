/*
 * Solves the contact of one wheel with the course by choosing between the region solver and the
 * mesh solver that handles creases. A call binds the context to the course, refreshes the triangle
 * region around the wheel's footprint and asks whether a pair of neighbouring crease triangles
 * lies near it. If so, the mesh solver runs on the region, and its answer counts once an edge
 * index has been built from the set it prepared; in the other cases the region solver answers. The
 * context carries the region, the crease pairs, the last crease answer and the index flags from
 * call to call, so the order of binding, refreshing, testing and solving matters.
 */
#include "Drovane/Dynamics/ContactDispatch/KorvathWheelContactDispatch.h"

#include "Drovane/Course/KorvathSurfaceSample.h"
#include "Drovane/Dynamics/MeshContact/KorvathMeshContact.h"
#include "Drovane/Dynamics/RegionContact/KorvathBoundRegionContact.h"
#include "Drovane/Dynamics/RegionContact/KorvathRegionContactContext.h"
#include "Drovane/Dynamics/RegionContact/KorvathRegionGeometry.h"
#include "Drovane/Dynamics/RegionContact/KorvathRegionMeshIndex.h"
#include "Drovane/Dynamics/WheelContact/KorvathSplitTimer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// One NaN or infinite component is enough to turn the wheel away before a cell index is worked out
// from it.
bool IsFinite(const FKorvathCourseVector& V)
{
    return std::isfinite(V.X) && std::isfinite(V.Y) && std::isfinite(V.Z);
}

// No bound of the footprint fell outside the cell indices (a wheel tens of thousands of kilometres out).
bool IsRepresentable(const FKorvathMeshCellRange& Range)
{
    // The smallest int32 serves as the mark for a bound that does not fit, so it can't double as a
    // real cell index.
    constexpr std::int32_t Outside = std::numeric_limits<std::int32_t>::min();
    return Range.MinX != Outside && Range.MinY != Outside && Range.MaxX != Outside && Range.MaxY != Outside;
}

bool SameRange(const FKorvathMeshCellRange& A, const FKorvathMeshCellRange& B)
{
    return A.MinX == B.MinX && A.MinY == B.MinY && A.MaxX == B.MaxX && A.MaxY == B.MaxY;
}

// Adds the growth of the context's rebind and refresh times to the sink on every way out.
struct FDispatchTimes
{
    FKorvathRegionContactContext& Context;
    FKorvathMeshContactCounters* Sink;
    // Total and Refresh hold the context's running times at construction; the destructor adds just
    // the difference, since the context's own sums go on across calls.
    double Total;
    double Refresh;

    FDispatchTimes(FKorvathRegionContactContext& InContext, FKorvathMeshContactCounters* InSink)
        : Context(InContext), Sink(InSink), Total(InContext.TotalMilliseconds), Refresh(InContext.RefreshMilliseconds)
    {
    }
    // A copy would add the same growth to the sink a second time.
    FDispatchTimes(const FDispatchTimes&) = delete;
    FDispatchTimes& operator=(const FDispatchTimes&) = delete;

    ~FDispatchTimes()
    {
        if (Sink != nullptr)
        {
            Sink->PrepareMilliseconds += Context.TotalMilliseconds - Total;
            Sink->TerrainGatherMilliseconds += Context.RefreshMilliseconds - Refresh;
        }
    }
};

// Some crease pair lies with both triangles inside the footprint box of Footprint (with the region margin).
bool CreaseUnderFootprint(const FKorvathCreaseRegion& Crease, const FKorvathMeshCellRange& Footprint)
{
    const double Cell = KorvathRegionCellSize;
    // The box reaches three cells past the footprint on each side; the upper bound adds 4 because
    // MaxX is the last cell itself. With MinX = 10 and MaxX = 12 the box runs from 7 to 16 cells,
    // and cell 12 ends at 13. Converting to double first keeps the sums from overflowing int32.
    const double X0 = (static_cast<double>(Footprint.MinX) - 3.0) * Cell;
    const double X1 = (static_cast<double>(Footprint.MaxX) + 4.0) * Cell;
    const double Y0 = (static_cast<double>(Footprint.MinY) - 3.0) * Cell;
    const double Y1 = (static_cast<double>(Footprint.MaxY) + 4.0) * Cell;
    if (!(std::isfinite(X0) && std::isfinite(X1) && std::isfinite(Y0) && std::isfinite(Y1)) || X0 > X1 || Y0 > Y1)
    {
        return false;
    }
    const std::vector<FKorvathContactTriangle>& Triangles = Crease.Region.Triangles;
    for (const auto& [First, Second] : Crease.CreasePairs)
    {
        // A pair that points past the triangle list ends the whole test with no crease, rather
        // than being skipped, which sends the wheel to the region solver.
        if (First >= Triangles.size() || Second >= Triangles.size())
        {
            return false;
        }
        // Each triangle is tested against the box separately, so the two may meet it in different
        // places.
        if (TriangleBoxOverlaps2D(Triangles[First], X0, Y0, X1, Y1) &&
            TriangleBoxOverlaps2D(Triangles[Second], X0, Y0, X1, Y1))
        {
            return true;
        }
    }
    return false;
}

// The crease cache holds the prepared set of exactly this region and tile range.
bool CachePreparedFor(const FKorvathMeshContactCache& Cache, const FKorvathContactRegion& Region,
                      const FKorvathMeshCellRange& Tiles)
{
    if (Cache.CellSize != KorvathRegionCellSize || Cache.CellMinX != Tiles.MinX || Cache.CellMinY != Tiles.MinY ||
        Cache.CellMaxX != Tiles.MaxX || Cache.CellMaxY != Tiles.MaxY ||
        Cache.Triangles.size() != Region.Triangles.size())
    {
        return false;
    }
    for (std::size_t I = 0; I < Region.Triangles.size(); ++I)
    {
        // Triangles are compared position by position, so the same set in another order does not
        // match.
        if (Cache.Triangles[I].Owner != Region.Triangles[I].Owner ||
            Cache.Triangles[I].TriangleIndex != Region.Triangles[I].TriangleIndex)
        {
            return false;
        }
    }
    return true;
}
} // namespace

FKorvathWheelContactResult& SolveWheelContact(FKorvathRegionContactContext& Context, FKorvathWheelContactResult& Result,
                                              const FKorvathCourseSurface* World, const FKorvathCourseVector& Center,
                                              const FKorvathCourseVector& Axis, double Radius, double Width,
                                              std::span<const FKorvathContactTriangle> Gathered,
                                              FKorvathMeshContactCounters* Sink)
{
    ++Context.Calls;
    FKorvathMeshCellRange Footprint;
    if (IsFinite(Center) && IsFinite(Axis))
    {
        FootprintCellRange(Footprint, Center, Axis, Radius, Width);
    }
    if (!IsFinite(Center) || !IsFinite(Axis) || !IsRepresentable(Footprint))
    {
        Result = FKorvathWheelContactResult();
        return Result;
    }
    // Must stand before the rebind so that its time falls within the measured growth; the
    // destructor runs after the chosen solver has returned.
    const FDispatchTimes Times(Context, Sink);
    {
        const double Start = Sink != nullptr ? NowMilliseconds() : 0.0;
        RebindRegionContext(Context, World);
        if (Sink != nullptr)
        {
            Context.TotalMilliseconds += NowMilliseconds() - Start;
        }
    }

    // Triangles handed in by the caller go straight to the region solver, and the crease state is
    // left as it was.
    if (!Gathered.empty())
    {
        ++Context.GatheredCalls;
        return SolveWheelContactInBoundRegion(Context, Result, World, Center, Axis, Radius, Width, Footprint, Gathered,
                                              Sink);
    }

    // The floor avoids a division by zero: an axis of length 2 is scaled by 0.5, while a zero axis
    // stays zero.
    const double AxisLength = std::max(Length(Axis), 1e-12);
    FKorvathCourseVector UnitAxis = Axis * (1.0 / AxisLength);
    FKorvathMeshCellRange UnitFootprint;
    FootprintCellRange(UnitFootprint, Center, UnitAxis, Radius, Width);
    // The tiles are derived from the footprints of both the given and the unit axis, because the
    // mesh solver below takes the unit axis while the crease test uses the given one.
    const FKorvathMeshCellRange Tiles = TileRangeOf(Footprint, UnitFootprint);

    FKorvathCreaseRegion& Crease = Context.Crease;
    {
        const double Start = Sink != nullptr ? NowMilliseconds() : 0.0;
        const bool bNewRegion = RefreshRegionCache(Context, World, Tiles);
        // The time is taken before the pairs are rebuilt, so pair building is not part of
        // RefreshMilliseconds.
        if (Sink != nullptr)
        {
            Context.RefreshMilliseconds += NowMilliseconds() - Start;
        }
        if (bNewRegion)
        {
            BuildTriangleNeighbourPairs(Crease.Region.Triangles, Crease.CreasePairs, &Context.MeshIndex);
            ++Context.PairRebuilds;
            Crease.bPairsPresent = !Crease.CreasePairs.empty();
            // A new region has new triangles, so both the earlier index and an earlier failure to
            // build it no longer apply.
            Crease.bEdgeIndexValidated = false;
            Crease.bEdgeIndexFailed = false;
        }
    }

    bool bCrease = false;
    // Once the index has failed for a region, later calls skip the mesh solver until a new region
    // clears the flag.
    if (Crease.bPairsPresent && !Crease.bEdgeIndexFailed)
    {
        // The test depends on the footprint only through its cell range, so a wheel moving within
        // the same cells reuses the answer.
        if (Crease.bLastTestValid && SameRange(Crease.LastTestRange, Footprint))
        {
            bCrease = Crease.bLastTestAnswer;
            ++Context.CreaseTestReuses;
        }
        else
        {
            bCrease = CreaseUnderFootprint(Crease, Footprint);
            Crease.LastTestRange = Footprint;
            Crease.bLastTestValid = true;
            Crease.bLastTestAnswer = bCrease;
            ++Context.CreaseTests;
        }
    }
    if (!bCrease)
    {
        ++Context.NoCreaseCalls;
        return SolveWheelContactInBoundRegion(Context, Result, World, Center, Axis, Radius, Width, Footprint, {}, Sink);
    }

    EnsureCellResultCache(Context);
    // The mesh answer waits here until the index is accepted, so Result is not written with one
    // that is then dropped.
    FKorvathWheelContactResult Temporary;
    const FKorvathMeshIndexStamp* Stamp = GetIndexStamp(Crease.Region);
    FKorvathMeshContactCounters Local;
    {
        const double Start = Sink != nullptr ? NowMilliseconds() : 0.0;
        // The crease region last left overlaps this one: a rebuild takes the cells both list alike from its set.
        Crease.Cache->OverlapSet =
            Context.CreaseHistory.empty() ? nullptr : Context.CreaseHistory.front()->Crease.Cache.get();
        SolveWheelMeshContact(Temporary, Center, UnitAxis, Radius, Width,
                              MakeDefaultSurfaceSample(World, Center.X, Center.Y), Crease.Region.Triangles,
                              KorvathRegionCellSize, Crease.Cache.get(), Sink != nullptr ? &Local : nullptr, &Tiles,
                              Stamp, Crease.Region.TrianglesStamp);
        // The pointer is borrowed from the history for this one solve and must not outlive it.
        Crease.Cache->OverlapSet = nullptr;
        if (Sink != nullptr)
        {
            Context.CreaseSolveMilliseconds += NowMilliseconds() - Start;
            AddMeshContactCounters(*Sink, Local);
        }
        Context.Rebuilds += Local.Misses;
    }

    // This comes after the solve because it reads the triangles and patches held in the crease
    // cache.
    if (!Crease.bEdgeIndexValidated)
    {
        const FKorvathMeshContactCache& Cache = *Crease.Cache;
        // On a mismatch bEdgeIndexValidated stays false, so the next crease call for this region
        // checks again.
        if (!CachePreparedFor(Cache, Crease.Region, Tiles))
        {
            ++Context.CacheMismatchCalls;
            return SolveWheelContactInBoundRegion(Context, Result, World, Center, Axis, Radius, Width, Footprint, {},
                                                  Sink);
        }
        Crease.bEdgeIndexFailed = !BuildRegionEdgeIndex(Cache.Triangles, Cache.MeshTriangles, Cache.Patches,
                                                        Context.MeshIndex, Stamp, Crease.Region.Triangles);
        ++Context.EdgeIndexBuilds;
        Crease.bEdgeIndexValidated = true;
    }
    if (Crease.bEdgeIndexFailed)
    {
        ++Context.EdgeIndexFailedCalls;
        return SolveWheelContactInBoundRegion(Context, Result, World, Center, Axis, Radius, Width, Footprint, {}, Sink);
    }
    Result = Temporary;
    ++Context.CreaseResults;
    return Result;
}
