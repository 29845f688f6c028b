// The push of one wheel contact patch back on the body it stands on, handed to the model's owner to apply.
#pragma once

#include "Drovane/Course/KorvathCourseVector.h"

struct FKorvathBodyReaction
{
    const void* Body = nullptr;  // the patch's ground source, as the ground's samples or triangles gave it
    FKorvathCourseVector Force;  // N, world, acting at Point; already weighted by the substep's share of the step
    FKorvathCourseVector Point;  // m, world: the patch's centroid
    FKorvathCourseVector Torque; // N m, world, besides the force's own moment about the body
};
