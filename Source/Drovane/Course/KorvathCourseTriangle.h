// One triangle of a course surface: a drivable top (normal up) or a wall, slab edge or underside.
#pragma once

#include "Drovane/Course/KorvathCourseVector.h"

#include <array>
#include <cstdint>

struct FKorvathCourseTriangle
{
    FKorvathCourseVector V0;         // m
    FKorvathCourseVector V1;         // m
    FKorvathCourseVector V2;         // m
    FKorvathCourseVector FaceNormal; // unit normal of (V1 - V0) x (V2 - V0), turned upward for tops
    std::int32_t SurfaceKind = 0;    // surface kind code
    std::int32_t Segment = 0;        // centreline segment (its start point) that produced the triangle
    double Friction = 0.0;           // friction coefficient
    double RollingResistance = 0.0;  // rolling-resistance coefficient
    std::array<FKorvathCourseVector, 3> VertexNormals{}; // unit; smoothed in smoothed sections
};
