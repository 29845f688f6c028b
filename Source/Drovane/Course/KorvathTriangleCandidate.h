// One top triangle found by a box query, with what the mesh contact needs to use it.
#pragma once

#include <cstdint>

struct FKorvathCourseTriangle;
struct FKorvathCourseTriangleIndex;

struct FKorvathTriangleCandidate
{
    const FKorvathCourseTriangle* Triangle = nullptr;
    double Thickness = 0.0; // m, depth of the triangle's solid (1e100 = down to the ground)
    const FKorvathCourseTriangleIndex* TriangleIndex = nullptr; // the surface's adjacency index
    std::int64_t TriangleNumber = 0;                            // position in the surface's top triangles
};
