// The vehicle model's default ground sample as a value, so that contact records can start from it in their
// member initialisers.
#pragma once

#include "Drovane/Course/KorvathSurfaceSample.h"
#include "Drovane/Dynamics/WheelContact/KorvathGroundSampling.h"

inline FKorvathSurfaceSample MakePhysicsSurfaceSample()
{
    FKorvathSurfaceSample Sample;
    ResetPhysicsSurfaceSample(Sample);
    return Sample;
}
