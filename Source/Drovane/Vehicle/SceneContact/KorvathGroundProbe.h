// The ground under the chassis as the downward probe found it after the last physics step; refreshed only while
// the automatic roll needs it.
#pragma once

#include "Drovane/Course/KorvathCourseVector.h"

struct FKorvathGroundProbe
{
    bool bValid = false;                        // refreshed this step
    double CentreHeight = 0.0;                  // m, ground under the chassis position
    double MaxHeight = 0.0;                     // m, highest of the centre and the four corner samples
    FKorvathCourseVector Normal{0.0, 0.0, 1.0}; // unit normal of the centre sample
    FKorvathCourseVector SurfaceVelocity;       // m/s, of the ground at the centre sample
};
