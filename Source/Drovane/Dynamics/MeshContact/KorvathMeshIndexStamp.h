// Identifies the triangle array a region's mesh index was built for, so that cell keys may name triangles by
// their index rows instead of their coordinates.
#pragma once

#include "Drovane/Dynamics/WheelContact/KorvathContactTriangle.h"

#include <cstddef>
#include <memory>

struct FKorvathCourseTriangleIndex;

struct FKorvathMeshIndexStamp
{
    std::shared_ptr<const FKorvathCourseTriangleIndex> Data; // the course's index the triangles view
    const FKorvathContactTriangle* Triangles = nullptr;      // start of the region's triangle array; not owned
    std::size_t Count = 0;
};

// A stamp is given, names a non-null owner equal to Owner, and was made for exactly this array and count.
bool IndexStampMatches(const FKorvathMeshIndexStamp* Stamp, const FKorvathCourseTriangleIndex* Owner,
                       const FKorvathContactTriangle* Triangles, std::size_t Count);
