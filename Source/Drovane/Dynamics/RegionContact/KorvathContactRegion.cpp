/*
 * Builds and reuses the set of course triangles around a wheel. BindRegion fills a region for a
 * cell range, either by querying the course surface or by filtering a larger region that already
 * holds the range; RetargetRegion only moves the range when the triangles would come out the same.
 * Triangles, Candidates and CandidateBounds run in parallel, one entry per triangle at the same
 * position. A stamp from one process-wide counter names each built content, and a second stamp,
 * read through GetIndexStamp, ties the triangle array to the course's own index.
 */
#include "Drovane/Dynamics/RegionContact/KorvathContactRegion.h"

#include "Drovane/Course/KorvathCourseSurface.h"
#include "Drovane/Course/KorvathSurfaceQueries.h"
#include "Drovane/Course/KorvathTopTrianglePlane.h"
#include "Drovane/Dynamics/RegionContact/KorvathRegionGeometry.h"

#include <atomic>
#include <bit>
#include <limits>

namespace
{
// The only state the regions of all threads share: it hands out numbers and orders nothing else.
std::atomic<std::uint64_t> LastTrianglesStamp{0};

bool SameRange(const FKorvathMeshCellRange& A, const FKorvathMeshCellRange& B)
{
    return A.MinX == B.MinX && A.MinY == B.MinY && A.MaxX == B.MaxX && A.MaxY == B.MaxY;
}

// True when each candidate comes from the surface's current index and points at the entry of
// TopTriangles that its number names. An empty candidate list passes as long as the surface has an
// index.
bool IsDirectView(const FKorvathCourseSurface& Surface, const std::vector<FKorvathTriangleCandidate>& Candidates)
{
    const FKorvathCourseTriangleIndex* Index = Surface.TriangleIndex.get();
    if (Index == nullptr)
    {
        return false;
    }
    for (const FKorvathTriangleCandidate& Candidate : Candidates)
    {
        const std::int64_t Number = Candidate.TriangleNumber;
        // The number is checked against both ends before it is used as a subscript; the order of
        // these tests matters.
        if (Candidate.TriangleIndex != Index || Number < 0 ||
            Number >= static_cast<std::int64_t>(Surface.TopTriangles.size()) ||
            Candidate.Triangle != &Surface.TopTriangles[static_cast<std::size_t>(Number)])
        {
            return false;
        }
    }
    return true;
}
// The record every course triangle starts from: the fields the course does not set keep these values.
const FKorvathContactTriangle& DefaultTriangle()
{
    static const FKorvathContactTriangle Defaults;
    return Defaults;
}

// Writes the fields a course top triangle sets into a record that holds DefaultTriangle()'s other fields.
void SetCourseFields(FKorvathContactTriangle& T, const FKorvathTriangleCandidate& Candidate)
{
    const FKorvathCourseTriangle& Top = *Candidate.Triangle;
    T.V0 = Top.V0;
    T.V1 = Top.V1;
    T.V2 = Top.V2;
    T.Thickness = Candidate.Thickness;
    // Height and SamplePoint are both taken from V0, so the sample's height belongs to the point
    // stored with it.
    T.Sample.Height = Top.V0.Z;
    T.Sample.Friction = Top.Friction;
    T.Sample.RollingResistance = Top.RollingResistance;
    T.Sample.Normal = Top.FaceNormal;
    T.Sample.SurfaceKind = Top.SurfaceKind;
    T.SamplePoint = Top.V0;
    T.Owner = Candidate.TriangleIndex;
    T.TriangleIndex = static_cast<std::size_t>(Candidate.TriangleNumber);
}

// Within was built from Surface's current index over a range that holds Range, with one candidate and one plan
// bound per triangle.
bool RegionHolds(const FKorvathContactRegion& Within, const FKorvathCourseSurface* Surface,
                 const FKorvathMeshCellRange& Range)
{
    const FKorvathMeshCellRange& Held = Within.TileRange;
    // Surface must not be null, since it is dereferenced here; both callers rule that out first.
    // The size checks let one subscript serve all three arrays of Within.
    return Within.bValid && Within.World == Surface && Within.Data == Surface->TriangleIndex.get() &&
           Within.Candidates.size() == Within.Triangles.size() &&
           Within.CandidateBounds.size() == Within.Candidates.size() && Held.MinX <= Range.MinX &&
           Held.MinY <= Range.MinY && Held.MaxX >= Range.MaxX && Held.MaxY >= Range.MaxY;
}

// The box test of the course query, on the triangle's widened plan bounds; NaN bounds meet no box.
bool BoundsMeetBox(const FKorvathPlanBox& Bounds, double MinX, double MinY, double MaxX, double MaxY)
{
    // The comparisons are closed, so bounds that only touch the box still meet it.
    return Bounds.MinX <= MaxX && Bounds.MaxX >= MinX && Bounds.MinY <= MaxY && Bounds.MaxY >= MinY;
}

// The plan bounds the course query tests for the candidate's triangle.
FKorvathPlanBox CandidateBoundsOf(const FKorvathCourseSurface& Surface, const FKorvathTriangleCandidate& Candidate)
{
    const std::size_t Number = static_cast<std::size_t>(Candidate.TriangleNumber);
    // A negative triangle number turns into a huge unsigned value in the cast and ends up in this
    // branch too.
    if (Number >= Surface.TrianglePlanes.size())
    {
        const double Nan = std::numeric_limits<double>::quiet_NaN();
        return {Nan, Nan, Nan, Nan};
    }
    const FKorvathTopTrianglePlane& Plane = Surface.TrianglePlanes[Number];
    return {Plane.MinX, Plane.MinY, Plane.MaxX, Plane.MaxY};
}

// Decides whether two candidates would convert to the same contact triangle. Thickness is compared
// by its bits, so 0.0 and -0.0 differ while a NaN equals a NaN of the same bits.
bool SameCandidate(const FKorvathTriangleCandidate& A, const FKorvathTriangleCandidate& B)
{
    return A.Triangle == B.Triangle && A.TriangleIndex == B.TriangleIndex && A.TriangleNumber == B.TriangleNumber &&
           std::bit_cast<std::uint64_t>(A.Thickness) == std::bit_cast<std::uint64_t>(B.Thickness);
}

// The region box of Range (m): the cells with a margin of three on every side, worked in doubles so that extreme
// cell indices cannot overflow.
struct FRegionBox
{
    double MinX;
    double MinY;
    double MaxX;
    double MaxY;
};

// The upper side adds four because MaxX and MaxY are the last cells included: one step reaches the
// far edge of that cell and three more give the margin. With cells of 0.04 m, cells 10 to 12 give
// 0.28 m to 0.64 m.
FRegionBox RegionBoxOf(const FKorvathMeshCellRange& Range)
{
    const double Cell = KorvathRegionCellSize;
    return {(static_cast<double>(Range.MinX) - 3.0) * Cell, (static_cast<double>(Range.MinY) - 3.0) * Cell,
            (static_cast<double>(Range.MaxX) + 4.0) * Cell, (static_cast<double>(Range.MaxY) + 4.0) * Cell};
}

// Appends to Region the triangles of Within that meet the box, in their order. Region's three
// arrays must be empty beforehand, and Within must be another region, as it is read while Region
// grows.
void CopyTrianglesInBox(FKorvathContactRegion& Region, const FKorvathContactRegion& Within, double MinX, double MinY,
                        double MaxX, double MaxY)
{
    const std::size_t Count = Within.Candidates.size();
    Region.Triangles.reserve(Count);
    Region.Candidates.reserve(Count);
    Region.CandidateBounds.reserve(Count);
    // Neighbouring triangles of the tree lie near each other, so the kept ones come in runs, each copied whole.
    const auto CopyRun = [&](std::size_t First, std::size_t Last)
    {
        const auto Offset = [](std::size_t Index) { return static_cast<std::ptrdiff_t>(Index); };
        Region.Candidates.insert(Region.Candidates.end(), Within.Candidates.begin() + Offset(First),
                                 Within.Candidates.begin() + Offset(Last));
        Region.CandidateBounds.insert(Region.CandidateBounds.end(), Within.CandidateBounds.begin() + Offset(First),
                                      Within.CandidateBounds.begin() + Offset(Last));
        Region.Triangles.insert(Region.Triangles.end(), Within.Triangles.begin() + Offset(First),
                                Within.Triangles.begin() + Offset(Last));
    };
    const FKorvathPlanBox* const Bounds = Within.CandidateBounds.data();
    std::size_t RunStart = 0;
    for (std::size_t I = 0; I < Count; ++I)
    {
        if (!BoundsMeetBox(Bounds[I], MinX, MinY, MaxX, MaxY))
        {
            // A rejected entry closes the run before it. With six entries of which 2 and 3 miss
            // the box, this copies 0 to 1, then an empty run, and the call after the loop copies 4
            // to 5.
            CopyRun(RunStart, I);
            RunStart = I + 1;
        }
    }
    CopyRun(RunStart, Count);
}
} // namespace

std::uint64_t NewContactTrianglesStamp()
{
    // fetch_add returns the value before the addition, so the first caller gets 1 and 0 stays free
    // for unnamed content. Uniqueness needs only the atomic step, hence the relaxed order.
    return LastTrianglesStamp.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Shares SetCourseFields and the default record with BindRegion, so a single converted triangle
// equals the one a region would hold.
FKorvathContactTriangle MakeCourseContactTriangle(const FKorvathTriangleCandidate& Candidate)
{
    FKorvathContactTriangle T = DefaultTriangle();
    SetCourseFields(T, Candidate);
    return T;
}

// BuildCount is left alone, so it goes on counting across resets.
void ResetContactRegion(FKorvathContactRegion& Region)
{
    Region.World = nullptr;
    Region.TileRange = FKorvathMeshCellRange();
    Region.bValid = false;
    Region.Data = nullptr;
    Region.DataRef.reset();
    Region.Triangles.clear();
    Region.TrianglesStamp = 0;
    Region.IndexStamp = FKorvathMeshIndexStamp();
    Region.Candidates.clear();
    Region.CandidateBounds.clear();
}

bool RegionMatches(const FKorvathContactRegion& Region, const FKorvathCourseSurface* Surface,
                   const FKorvathMeshCellRange& Range)
{
    // A null Surface is compared with null Data, so a region already bound to no surface matches
    // as well.
    const FKorvathCourseTriangleIndex* Data = Surface != nullptr ? Surface->TriangleIndex.get() : nullptr;
    return Region.bValid && Region.World == Surface && Region.Data == Data && SameRange(Region.TileRange, Range);
}

bool BindRegion(FKorvathContactRegion& Region, const FKorvathCourseSurface* Surface, const FKorvathMeshCellRange& Range,
                const FKorvathContactRegion* Within)
{
    if (RegionMatches(Region, Surface, Range))
    {
        return false;
    }
    // Cleared first and set again at the very end: if an allocation throws in between, the
    // half-filled region is not taken for a built one.
    Region.bValid = false;
    Region.IndexStamp = FKorvathMeshIndexStamp();
    Region.Candidates.clear();
    Region.CandidateBounds.clear();
    Region.Triangles.clear();
    Region.TrianglesStamp = NewContactTrianglesStamp();
    if (Surface != nullptr)
    {
        const FRegionBox Box = RegionBoxOf(Range);
        // Region cannot be its own source, because its arrays were emptied just above.
        if (Within != nullptr && Within != &Region && RegionHolds(*Within, Surface, Range))
        {
            CopyTrianglesInBox(Region, *Within, Box.MinX, Box.MinY, Box.MaxX, Box.MaxY);
        }
        else
        {
            QueryCourseTrianglesInBox(*Surface, Box.MinX, Box.MinY, Box.MaxX, Box.MaxY, -1e100, 1e100,
                                      Region.Candidates);
            // One pass, so that each record is finished while it is still in the cache.
            Region.Triangles.reserve(Region.Candidates.size());
            Region.CandidateBounds.reserve(Region.Candidates.size());
            for (const FKorvathTriangleCandidate& Candidate : Region.Candidates)
            {
                SetCourseFields(Region.Triangles.emplace_back(DefaultTriangle()), Candidate);
                Region.CandidateBounds.push_back(CandidateBoundsOf(*Surface, Candidate));
            }
        }
    }
    Region.DataRef.reset();
    Region.Data = nullptr;
    if (Surface != nullptr)
    {
        // Must follow the filling of Triangles, as the stamp records the array's address and
        // length.
        if (IsDirectView(*Surface, Region.Candidates))
        {
            Region.IndexStamp.Data = Surface->TriangleIndex;
            Region.IndexStamp.Triangles = Region.Triangles.data();
            Region.IndexStamp.Count = Region.Triangles.size();
        }
        // Holding the index keeps its address from being reused by a later one, which the
        // comparison by identity in RegionMatches and RegionHolds depends on.
        Region.DataRef = Surface->TriangleIndex;
        Region.Data = Surface->TriangleIndex.get();
    }
    Region.World = Surface;
    Region.TileRange = Range;
    ++Region.BuildCount;
    Region.bValid = true;
    return true;
}

// Walks Within once and checks that its candidates meeting the new box are Region's own, in the
// same order. Keeping the triangles stamp on success lets anything remembered under it still
// apply.
bool RetargetRegion(FKorvathContactRegion& Region, const FKorvathCourseSurface* Surface,
                    const FKorvathMeshCellRange& Range, const FKorvathContactRegion& Within)
{
    if (Surface == nullptr || &Within == &Region || !Region.bValid || Region.World != Surface ||
        Region.Data != Surface->TriangleIndex.get() || Region.Candidates.size() != Region.Triangles.size() ||
        !RegionHolds(Within, Surface, Range))
    {
        return false;
    }
    // The candidates CopyTrianglesInBox would keep, matched one by one against the region's own.
    const FRegionBox Box = RegionBoxOf(Range);
    const std::vector<FKorvathTriangleCandidate>& Held = Region.Candidates;
    const FKorvathPlanBox* const Bounds = Within.CandidateBounds.data();
    std::size_t Matched = 0;
    for (std::size_t I = 0; I < Within.Candidates.size(); ++I)
    {
        if (!BoundsMeetBox(Bounds[I], Box.MinX, Box.MinY, Box.MaxX, Box.MaxY))
        {
            continue;
        }
        // The length test comes first, so that Held is not read past its end when the new box
        // takes in more triangles than the region has.
        if (Matched == Held.size() || !SameCandidate(Within.Candidates[I], Held[Matched]))
        {
            return false;
        }
        ++Matched;
    }
    // Held candidates left over miss the new box: with five held and only four matched, the region
    // must be rebuilt.
    if (Matched != Held.size())
    {
        return false;
    }
    Region.TileRange = Range;
    return true;
}

// A copied region has its triangles at another address, so its stamp no longer fits and null is
// returned; moving the vector keeps the address and the stamp.
const FKorvathMeshIndexStamp* GetIndexStamp(const FKorvathContactRegion& Region)
{
    const FKorvathMeshIndexStamp& Stamp = Region.IndexStamp;
    if (Stamp.Data != nullptr && Stamp.Data.get() == Region.Data && Stamp.Triangles == Region.Triangles.data() &&
        Stamp.Count == Region.Triangles.size())
    {
        return &Stamp;
    }
    return nullptr;
}
