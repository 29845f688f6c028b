// The push of one distinct surface source on the tyre, so that the reaction can be handed back to the body
// that carries that surface.
#pragma once

#include "Drovane/Course/KorvathCourseVector.h"
#include "Drovane/Course/KorvathSurfaceSample.h"
#include "Drovane/Dynamics/WheelContact/KorvathPhysicsSurfaceSample.h"

// While a solve accumulates, Centroid is a weighted point sum, Force is in penetration units and Moment is
// about the world origin; once the solve has finished, Centroid is the mean point, Force is in depth units and
// Moment is about Centroid.
struct FKorvathSurfacePatch
{
    FKorvathSurfaceSample Sample = MakePhysicsSurfaceSample(); // the first sample seen from this source
    FKorvathCourseVector Centroid;                             // m, world
    FKorvathCourseVector SamplePoint;                          // m, world: where Sample was taken
    FKorvathCourseVector Force;                                // push of the surface on the tyre
    FKorvathCourseVector Moment;
    double Share = 0.0;  // [0, 1] after the solve: this patch's part of the total vertical push
    double Weight = 0.0; // sum of the accumulation weights, >= 0
};
