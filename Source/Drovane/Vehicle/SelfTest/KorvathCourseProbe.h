// The read-only probe of one tyre against the top prisms of one course section: a rounded carcass (a core circle
// swept by an ellipse) handed to the mesh contact solver with that section's triangles only and no ground below
// them, so that any overlap it reports is an overlap with the section itself. It applies no force.
#pragma once

#include "Drovane/Course/KorvathCourseSurface.h"
#include "Drovane/Course/KorvathCourseVector.h"
#include "Drovane/Dynamics/MeshContact/KorvathMeshContactCache.h"

#include <array>
#include <cstdint>

// The solver's per-wheel caches of the probe (FL, FR, RL, RR); one thread uses it at a time.
struct FKorvathCourseProbeCache
{
    std::array<FKorvathMeshContactCache, 4> Wheels;

    FKorvathCourseProbeCache();
};

struct FKorvathTyreVolumeProbe
{
    bool bValid = false;
    std::int64_t FacetCount = 0;     // triangles handed to the solver
    double TargetPenetration = 0.0;  // m, the solver's equivalent depth
    double TargetEnergyFactor = 0.0; // m2: the solver's squared depth, which the tyre's elastic energy scales with
    double LowestFacetTop = 0.0;     // m, lowest vertex height of those triangles; 0 without any
    double HighestFacetTop = 0.0;    // m, highest vertex height; 0 without any
};

// The tyre at Center (m) with spin Axis, Radius and Width (m), against the top triangles of course Section. Not
// valid (every field 0) for another section than 15, a radius or width that is not a positive number, an axis
// shorter than 1e-12 or not finite, a centre that is not finite, or a solver answer that is not a finite,
// non-negative penetration and energy factor.
FKorvathTyreVolumeProbe ProbeTyreCourseVolume(const FKorvathCourseSurface& Surface, const FKorvathCourseVector& Center,
                                              const FKorvathCourseVector& Axis, double Radius, double Width,
                                              std::int32_t Section, FKorvathMeshContactCache& Cache);
