// The one rule both chassis mass writers (game thread and physics thread) use before they hand principal inertias
// to the physics body: a vanishing or broken value would give the solver an infinite inverse inertia.
#pragma once

#include "Drovane/Course/KorvathCourseVector.h"

#include <cmath>

// True when every principal value (kg m2) is finite and above 1e-8, so that it may replace the body's inertia.
inline bool HasUsablePrincipalInertia(const FKorvathCourseVector& Inertia)
{
    const auto Usable = [](double Value) { return std::isfinite(Value) && Value > 1e-8; };
    return Usable(Inertia.X) && Usable(Inertia.Y) && Usable(Inertia.Z);
}
