/*
 * Keeps the contact triangles for one rectangular range of course cells and rebuilds them only
 * when the surface, its triangle index or the range changes. BindRegion leaves a matching region
 * alone; otherwise it queries candidates around the range, converts each to a contact triangle and
 * records the key that RegionMatches compares next time. If every candidate comes straight from
 * the surface's own triangle array, it also leaves a stamp, which GetIndexStamp hands out only
 * while it still describes the list.
 */
#include "Drovane/Dynamics/KorvathContactRegion.h"

#include "Drovane/Course/KorvathCourseSurface.h"
#include "Drovane/Course/KorvathSurfaceQueries.h"
#include "Drovane/Dynamics/KorvathPhysicsSurfaceSample.h"
#include "Drovane/Dynamics/KorvathRegionGeometry.h"

namespace
{
bool SameRange(const FKorvathMeshCellRange& A, const FKorvathMeshCellRange& B)
{
    return A.MinX == B.MinX && A.MinY == B.MinY && A.MaxX == B.MaxX && A.MaxY == B.MaxY;
}

// An empty candidate list counts as direct as long as the surface has an index.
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
        // The number is bounds-checked before it indexes TopTriangles; the address test then
        // proves the candidate's triangle is that very element, not a copy.
        if (Candidate.TriangleIndex != Index || Number < 0 ||
            Number >= static_cast<std::int64_t>(Surface.TopTriangles.size()) ||
            Candidate.Triangle != &Surface.TopTriangles[static_cast<std::size_t>(Number)])
        {
            return false;
        }
    }
    return true;
}
} // namespace

FKorvathContactTriangle MakeCourseContactTriangle(const FKorvathTriangleCandidate& Candidate)
{
    const FKorvathCourseTriangle& Top = *Candidate.Triangle;
    FKorvathContactTriangle T;
    T.V0 = Top.V0;
    T.V1 = Top.V1;
    T.V2 = Top.V2;
    T.Thickness = Candidate.Thickness;
    T.Sample = MakePhysicsSurfaceSample();
    T.Sample.Height = Top.V0.Z;
    T.Sample.Friction = Top.Friction;
    T.Sample.RollingResistance = Top.RollingResistance;
    T.Sample.Normal = Top.FaceNormal;
    T.Sample.SurfaceKind = Top.SurfaceKind;
    T.SamplePoint = Top.V0;
    // Without a bottom plane, BottomHeightAt lowers the top by Thickness instead.
    T.bHasBottomPlane = false;
    T.Owner = Candidate.TriangleIndex;
    T.TriangleIndex = static_cast<std::size_t>(Candidate.TriangleNumber);
    return T;
}

void ResetContactRegion(FKorvathContactRegion& Region)
{
    Region.World = nullptr;
    Region.TileRange = FKorvathMeshCellRange();
    Region.bValid = false;
    Region.Data = nullptr;
    Region.DataRef.reset();
    Region.Triangles.clear();
    Region.IndexStamp = FKorvathMeshIndexStamp();
    Region.Candidates.clear();
}

bool RegionMatches(const FKorvathContactRegion& Region, const FKorvathCourseSurface* Surface,
                   const FKorvathMeshCellRange& Range)
{
    const FKorvathCourseTriangleIndex* Data = Surface != nullptr ? Surface->TriangleIndex.get() : nullptr;
    return Region.bValid && Region.World == Surface && Region.Data == Data && SameRange(Region.TileRange, Range);
}

bool BindRegion(FKorvathContactRegion& Region, const FKorvathCourseSurface* Surface, const FKorvathMeshCellRange& Range)
{
    if (RegionMatches(Region, Surface, Range))
    {
        return false;
    }
    // Cleared first, so that an exception during the rebuild leaves a region that cannot match and
    // the next call builds again.
    Region.bValid = false;
    Region.IndexStamp = FKorvathMeshIndexStamp();
    Region.Candidates.clear();
    if (Surface != nullptr)
    {
        // The margin is worked in doubles so that extreme cell indices cannot overflow.
        const double Cell = KorvathRegionCellSize;
        // Three cells of margin on each side: MinX = 2 and MaxX = 5 query from -1 to 9 cell sizes,
        // since cell 5 ends at 6.
        QueryCourseTrianglesInBox(*Surface, (static_cast<double>(Range.MinX) - 3.0) * Cell,
                                  (static_cast<double>(Range.MinY) - 3.0) * Cell,
                                  (static_cast<double>(Range.MaxX) + 4.0) * Cell,
                                  (static_cast<double>(Range.MaxY) + 4.0) * Cell, -1e100, 1e100, Region.Candidates);
    }
    Region.Triangles.clear();
    Region.Triangles.reserve(Region.Candidates.size());
    for (const FKorvathTriangleCandidate& Candidate : Region.Candidates)
    {
        Region.Triangles.push_back(MakeCourseContactTriangle(Candidate));
    }
    Region.DataRef.reset();
    Region.Data = nullptr;
    if (Surface != nullptr)
    {
        if (IsDirectView(*Surface, Region.Candidates))
        {
            // The stamp stores the array's address, so it must be taken after the last push_back.
            Region.IndexStamp.Data = Surface->TriangleIndex;
            Region.IndexStamp.Triangles = Region.Triangles.data();
            Region.IndexStamp.Count = Region.Triangles.size();
        }
        // Sharing ownership keeps the index alive, so a later index cannot reuse its address and
        // match Data by accident.
        Region.DataRef = Surface->TriangleIndex;
        Region.Data = Surface->TriangleIndex.get();
    }
    Region.World = Surface;
    Region.TileRange = Range;
    ++Region.BuildCount;
    Region.bValid = true;
    return true;
}

const FKorvathMeshIndexStamp* GetIndexStamp(const FKorvathContactRegion& Region)
{
    const FKorvathMeshIndexStamp& Stamp = Region.IndexStamp;
    // The null test is needed because a region bound to no surface has null on both sides of the
    // next comparison.
    if (Stamp.Data != nullptr && Stamp.Data.get() == Region.Data && Stamp.Triangles == Region.Triangles.data() &&
        Stamp.Count == Region.Triangles.size())
    {
        return &Stamp;
    }
    return nullptr;
}
