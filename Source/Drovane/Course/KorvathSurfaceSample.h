// One answer to "what ground is under this plan point": the record every ground query of the course model
// returns and the vehicle model's contact code consumes.
#pragma once

#include "Drovane/Course/KorvathCourseVector.h"

#include <cstdint>

struct FKorvathCourseSurface;

// Surface kinds are plain int32 codes; their friction and rolling resistance come from the course surface
// tables. Kind 0 is the default ground; kinds 4 and 5 are soft ground for the vehicle model.
struct FKorvathSurfaceSample
{
    double Height = 0.0;                  // m; -10000 means no ground here (at least -9999 counts as ground)
    double Friction = 0.0;                // friction coefficient, >= 0
    double RollingResistance = 0.0;       // rolling-resistance coefficient, >= 0
    double Reserved = 0.0;                // always 0; kept so the record layout stays fixed
    FKorvathCourseVector Normal;          // unit surface normal, Z up
    FKorvathCourseVector Velocity;        // m/s, velocity of the surface at the sample point; 0 for static ground
    FKorvathCourseVector AngularVelocity; // rad/s, of the body carrying the surface; 0 for static ground
    const void* Source = nullptr;         // identity of the body or mesh sampled; null for course geometry
    std::int32_t SurfaceKind = 0;         // surface kind code; 0 = default ground
};

// Height given to a sample when there is no ground at all under the point (m).
inline constexpr double KorvathNoGroundHeight = -10000.0;

// The course's own default ground (flat, at height 0); neither the surface nor the point is read.
inline FKorvathSurfaceSample MakeDefaultSurfaceSample(const FKorvathCourseSurface* /*Surface*/, double /*X*/,
                                                      double /*Y*/)
{
    static constexpr FKorvathSurfaceSample Default{0.0, 1.05, 0.016, 0.0, {0.0, 0.0, 1.0}, {}, {}, nullptr, 0};
    return Default;
}
