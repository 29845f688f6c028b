// One region of course triangles around a wheel: the top triangles of a tile-aligned cell range with a margin,
// copied into contact-triangle form, and the routines that bind it to a course surface.
#pragma once

#include "Drovane/Course/KorvathCourseSurfaceIndex.h"
#include "Drovane/Course/KorvathTriangleCandidate.h"
#include "Drovane/Dynamics/MeshContact/KorvathMeshCellRange.h"
#include "Drovane/Dynamics/MeshContact/KorvathMeshIndexStamp.h"
#include "Drovane/Dynamics/WheelContact/KorvathContactTriangle.h"

#include <cstdint>
#include <memory>
#include <vector>

struct FKorvathCourseSurface;
struct FKorvathCourseTriangleIndex;

// A number never handed out before in this process and never 0, for naming a triangle content. Safe to call
// from any thread.
std::uint64_t NewContactTrianglesStamp();

struct FKorvathContactRegion
{
    const FKorvathCourseSurface* World = nullptr; // surface the region was built from; null when empty
    FKorvathMeshCellRange TileRange;              // cells of 0.04 m; (0, 0, -1, -1) when empty
    bool bValid = false;                          // the region holds a built set
    // The surface's triangle index at build time, compared by identity: another object means a rebuilt surface.
    const FKorvathCourseTriangleIndex* Data = nullptr;
    std::shared_ptr<const FKorvathCourseTriangleIndex> DataRef;
    std::vector<FKorvathContactTriangle> Triangles;
    // Names the content of Triangles for the mesh contact's reuse test, so that a number seen again means the
    // very same triangles: every write of Triangles takes a new one from NewContactTrianglesStamp or sets 0
    // (not named, so always compared).
    std::uint64_t TrianglesStamp = 0;
    FKorvathMeshIndexStamp IndexStamp;                 // set while Triangles are a direct view of the course's index
    std::vector<FKorvathTriangleCandidate> Candidates; // kept for the reuse of its storage
    // Per candidate, the widened plan bounds (m) of its course triangle as the bound surface holds them, so that
    // a smaller box is tested on one contiguous array; NaN for a triangle number the surface lacks (meets no box).
    std::vector<FKorvathPlanBox> CandidateBounds;
    std::uint64_t BuildCount = 0; // regions built into this record
};

// One course top triangle in contact-triangle form: its corners, slab thickness, owner row and the surface values
// of the triangle as its sample.
FKorvathContactTriangle MakeCourseContactTriangle(const FKorvathTriangleCandidate& Candidate);

// Back to the empty state (triangles stamp 0); storage is kept.
void ResetContactRegion(FKorvathContactRegion& Region);

// The region is valid, was built from Surface and its current triangle index, and covers exactly Range.
bool RegionMatches(const FKorvathContactRegion& Region, const FKorvathCourseSurface* Surface,
                   const FKorvathMeshCellRange& Range);

// Rebuilds the region, with a new triangles stamp, from the course triangles of Range with a margin of three cells
// on every side; false (and nothing done) when it already matched. A null Surface binds an empty region. Within,
// when given, is another region that may hold Range: if it is bound to Surface and its range holds Range, its
// triangles that meet the box are copied in their order instead of querying and converting them again (the course
// query walks its tree in one fixed order and keeps every triangle whose bounds meet the box, so the answer for a
// smaller box is the larger box's answer less the triangles that miss the smaller one).
bool BindRegion(FKorvathContactRegion& Region, const FKorvathCourseSurface* Surface, const FKorvathMeshCellRange& Range,
                const FKorvathContactRegion* Within = nullptr);

// True when BindRegion(Region, Surface, Range, &Within) would take from Within exactly the candidates the region
// holds, in their order (so the same triangles): the region then takes Range as its own, keeping its arrays and
// its triangles stamp. False (and nothing done) otherwise, also whenever Within does not hold Range or the region
// is not valid.
bool RetargetRegion(FKorvathContactRegion& Region, const FKorvathCourseSurface* Surface,
                    const FKorvathMeshCellRange& Range, const FKorvathContactRegion& Within);

// The region's stamp while it still describes exactly the region's triangle array, else null.
const FKorvathMeshIndexStamp* GetIndexStamp(const FKorvathContactRegion& Region);
