// One triangle of ground handed to the mesh wheel contact: the top face of a slab of material, with the
// surface properties the tyre sees on it.
#pragma once

#include "Drovane/Course/KorvathCourseVector.h"
#include "Drovane/Course/KorvathSurfaceSample.h"
#include "Drovane/Dynamics/WheelContact/KorvathPhysicsSurfaceSample.h"

#include <cstddef>

struct FKorvathCourseTriangleIndex;

struct FKorvathContactTriangle
{
    FKorvathCourseVector V0; // m, world; counter-clockwise seen from above when built from scene bodies
    FKorvathCourseVector V1;
    FKorvathCourseVector V2;
    double Thickness = 1e100; // m, slab depth without a bottom plane; 1e100 = unbounded
    FKorvathSurfaceSample Sample = MakePhysicsSurfaceSample(); // surface properties of the face
    FKorvathCourseVector SamplePoint; // m: velocity at p = Sample.Velocity + Sample.AngularVelocity x (p - SamplePoint)
    bool bHasBottomPlane = false;     // the slab's bottom is BottomPlane instead of Thickness
    double BottomPlane[4] = {0.0, 0.0, 1.0, 0.0};       // a, b, c, d of a x + b y + c z = d
    const FKorvathCourseTriangleIndex* Owner = nullptr; // index holding precomputed rows; null for scene facets
    std::size_t TriangleIndex = 0;                      // row in Owner's tables
};
