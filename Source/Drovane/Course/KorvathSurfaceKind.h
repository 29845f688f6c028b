// Friction and rolling resistance of the surface kinds, with the per-course overrides applied when a course
// surface is built.
#pragma once

#include "Drovane/Course/KorvathCourseKind.h"

#include <cstdint>

struct FKorvathSurfaceGrip
{
    double Friction = 0.85;           // friction coefficient
    double RollingResistance = 0.018; // rolling-resistance coefficient
};

// The friction of a surface kind before any course override.
double GetSurfaceFriction(std::int32_t SurfaceKind);

// Friction and rolling resistance of a surface kind on a course of the given kind.
FKorvathSurfaceGrip GetCourseSurfaceGrip(EKorvathCourseKind CourseKind, std::int32_t SurfaceKind);

// Soft-ground reaction (N) of a tyre of the given radius and width (m) sunk Sinkage (m) into kind 4 or 5 ground,
// with the tyre's own deflection (m) adding to the contact length.
double ComputeGroundContactForce(double Sinkage, double Radius, double TireWidth, std::int32_t SurfaceKind,
                                 double Deflection);
