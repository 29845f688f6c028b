// One wall, slab edge, underside or stone skirt of a course surface: the triangle record of the drivable tops
// without vertex normals, which nothing reads off a side.
#pragma once

#include "Drovane/Course/KorvathCourseVector.h"

#include <cstdint>

struct FKorvathCourseSideTriangle
{
    FKorvathCourseVector V0;         // m
    FKorvathCourseVector V1;         // m
    FKorvathCourseVector V2;         // m
    FKorvathCourseVector FaceNormal; // unit normal of (V1 - V0) x (V2 - V0)
    std::int32_t SurfaceKind = 0;    // surface kind code
    std::int32_t Segment = 0;        // centreline segment (its start point) that produced the triangle
    double Friction = 0.0;           // friction coefficient
    double RollingResistance = 0.0;  // rolling-resistance coefficient
};
