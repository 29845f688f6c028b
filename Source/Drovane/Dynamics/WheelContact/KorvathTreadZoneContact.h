// One third of the tread along the spin axis as seen by a wheel contact solve.
#pragma once

#include "Drovane/Course/KorvathCourseVector.h"
#include "Drovane/Course/KorvathSurfaceSample.h"
#include "Drovane/Dynamics/WheelContact/KorvathPhysicsSurfaceSample.h"

// After a solve the Sample's velocity has been carried rigidly from SamplePoint to Centroid.
struct FKorvathTreadZoneContact
{
    FKorvathSurfaceSample Sample = MakePhysicsSurfaceSample(); // of the column that contributed most
    FKorvathCourseVector Centroid;                             // m, world: contribution-weighted mean point
    FKorvathCourseVector Normal{0.0, 0.0, 1.0};                // copy of the result's contact normal
    FKorvathCourseVector SamplePoint;                          // m, world: where Sample was taken
    double Depth = 0.0;                                        // m, copy of the result's depth
    double Fraction = 0.0;     // [0, 1]: share of the total contribution; active zones sum to 1
    double DepthSquared = 0.0; // m^2, copy of the result's
};
