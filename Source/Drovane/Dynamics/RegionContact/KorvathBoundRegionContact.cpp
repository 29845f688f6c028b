/*
 * Solves one wheel against the course triangles of its region and any extra triangles passed in.
 * SolveWheelContactInBoundRegion refreshes the region held in the context, appends the extra
 * triangles when there are some, and hands the list to the mesh contact with a stamp naming its
 * content. The region, the combined list and the stamps live in the context, so an unchanged list
 * keeps its stamp from one call to the next.
 */
#include "Drovane/Dynamics/RegionContact/KorvathBoundRegionContact.h"

#include "Drovane/Course/KorvathSurfaceSample.h"
#include "Drovane/Dynamics/MeshContact/KorvathMeshContact.h"
#include "Drovane/Dynamics/RegionContact/KorvathRegionContactContext.h"
#include "Drovane/Dynamics/RegionContact/KorvathRegionGeometry.h"
#include "Drovane/Dynamics/WheelContact/KorvathSplitTimer.h"

#include <algorithm>

namespace
{
// CombinedTriangles still hold the bound region's triangles, unchanged since they were assembled (the region's
// stamp says so), followed by Extra field for field: the very triangles their stamp names.
bool HoldsCombination(const FKorvathRegionContactContext& Context, std::span<const FKorvathContactTriangle> Extra)
{
    const std::size_t Held = Context.BoundRegion.Triangles.size();
    // Stamp 0 names no content, so two zeros must not count as a match.
    if (Context.CombinedRegionStamp == 0 || Context.CombinedRegionStamp != Context.BoundRegion.TrianglesStamp ||
        Context.CombinedTriangles.size() != Held + Extra.size())
    {
        return false;
    }
    // The size test above keeps this comparison inside CombinedTriangles: with 40 region triangles
    // and 3 extra ones, entries 40 to 42 are compared.
    return std::equal(Extra.begin(), Extra.end(), Context.CombinedTriangles.begin() + static_cast<std::ptrdiff_t>(Held),
                      HaveSameFields);
}
} // namespace

// A counter left out here would be missing from the sums a caller gathers through Sink.
void AddMeshContactCounters(FKorvathMeshContactCounters& Sum, const FKorvathMeshContactCounters& Add)
{
    Sum.PrepareMilliseconds += Add.PrepareMilliseconds;
    Sum.EvaluateMilliseconds += Add.EvaluateMilliseconds;
    Sum.TerrainGatherMilliseconds += Add.TerrainGatherMilliseconds;
    Sum.SceneCollectMilliseconds += Add.SceneCollectMilliseconds;
    Sum.Calls += Add.Calls;
    Sum.Misses += Add.Misses;
    Sum.Restores += Add.Restores;
    Sum.TerrainFacets += Add.TerrainFacets;
    Sum.SceneFacets += Add.SceneFacets;
    Sum.PlannedNodes += Add.PlannedNodes;
    Sum.ActiveLineNodes += Add.ActiveLineNodes;
    Sum.ExactCalls += Add.ExactCalls;
}

FKorvathWheelContactResult&
SolveWheelContactInBoundRegion(FKorvathRegionContactContext& Context, FKorvathWheelContactResult& Result,
                               const FKorvathCourseSurface* Course, const FKorvathCourseVector& Center,
                               const FKorvathCourseVector& Axis, double Radius, double Width,
                               const FKorvathMeshCellRange& Range, std::span<const FKorvathContactTriangle> Extra,
                               FKorvathMeshContactCounters* Sink)
{
    RebindRegionContext(Context, Course);

    const double PrepareStart = Sink != nullptr ? NowMilliseconds() : 0.0;
    RefreshBoundRegion(Context, Course, Range);
    // Read after the refresh and kept as a pair: the stamp must name the very list that goes to
    // the solve.
    std::span<const FKorvathContactTriangle> Triangles = Context.BoundRegion.Triangles;
    std::uint64_t TrianglesStamp = Context.BoundRegion.TrianglesStamp;
    if (!Extra.empty())
    {
        if (!HoldsCombination(Context, Extra))
        {
            Context.CombinedTriangles.assign(Triangles.begin(), Triangles.end());
            Context.CombinedTriangles.insert(Context.CombinedTriangles.end(), Extra.begin(), Extra.end());
            Context.CombinedRegionStamp = Context.BoundRegion.TrianglesStamp;
            // The list was just rewritten, so it takes a number of its own; the region's stamp
            // names only its first part.
            Context.CombinedStamp = NewContactTrianglesStamp();
        }
        Triangles = Context.CombinedTriangles;
        TrianglesStamp = Context.CombinedStamp;
    }
    if (Sink != nullptr)
    {
        Context.RefreshMilliseconds += NowMilliseconds() - PrepareStart;
    }

    const double SolveStart = Sink != nullptr ? NowMilliseconds() : 0.0;
    // Holds the counts of this solve alone, so that Sink can go on summing over several calls.
    FKorvathMeshContactCounters Local;
    FKorvathCourseVector UnitAxis = Axis;
    SolveWheelMeshContact(Result, Center, UnitAxis, Radius, Width, MakeDefaultSurfaceSample(Course, Center.X, Center.Y),
                          Triangles, KorvathRegionCellSize, &Context.BoundCache, Sink != nullptr ? &Local : nullptr,
                          nullptr, nullptr, TrianglesStamp);
    // Without a Sink the solve gets no pointer to Local, which then keeps its starting values.
    Context.Rebuilds += Local.Misses;
    if (Sink != nullptr)
    {
        Context.RegionSolveMilliseconds += NowMilliseconds() - SolveStart;
        AddMeshContactCounters(*Sink, Local);
    }
    return Result;
}
