// The adjacency index of a course surface's top triangles (neighbour lists and shared edge ids); shared between
// the surface and the vehicle model's contact infrastructure, immutable once built.
#pragma once

#include "Drovane/Course/KorvathCourseTriangle.h"
#include "Drovane/Course/KorvathNeighbourLists.h"
#include "Drovane/Course/KorvathTriangleEdgeRecord.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct FKorvathCourseTriangleIndex
{
    FKorvathNeighbourLists Neighbours;             // per top triangle: those sharing at least two vertices
    std::vector<FKorvathTriangleEdgeRecord> Edges; // per top triangle
};

// Neighbours share two vertices exactly or within 1e-8 m (welding); edge ids follow endpoints rounded to 1e-8 m.
// Uses up to ThreadCount threads; the same result for any count.
std::shared_ptr<FKorvathCourseTriangleIndex>
BuildCourseTriangleIndex(const std::vector<FKorvathCourseTriangle>& TopTriangles, std::int32_t ThreadCount = 1);
