// One weighted contact point of the mesh contact solver, from which the tread zones are formed.
#pragma once

#include "Drovane/Course/KorvathCourseVector.h"
#include "Drovane/Course/KorvathSurfaceSample.h"

struct FKorvathContactCandidate
{
    FKorvathSurfaceSample Sample;     // the surface at the point
    FKorvathCourseVector SamplePoint; // m, world: where Sample's velocity holds
    FKorvathCourseVector Point;       // m, world: the contact point
    double Weight = 0.0;              // penetration share, > 0
};
