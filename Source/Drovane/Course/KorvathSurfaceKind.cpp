/*
 * Looks up tyre grip by surface kind and computes the push of soft ground on a sunken tyre. A
 * course lookup tries that course's overrides first, then falls back to the base table, which the
 * plain friction lookup reads directly. No state is kept, so calls may come in any order.
 */
#include "Drovane/Course/KorvathSurfaceKind.h"

#include <algorithm>
#include <cmath>

namespace
{
FKorvathSurfaceGrip GetBaseGrip(std::int32_t SurfaceKind)
{
    switch (SurfaceKind)
    {
    case 3:
        return {0.84, 0.018};
    case 7:
        return {0.30, 0.01};
    case 8:
        return {0.66, 0.018};
    case 9:
        return {0.96, 0.018};
    case 10:
        return {0.79, 0.018};
    case 12:
        return {0.22, 0.008};
    default:
        // Kinds without a row, such as 1 or 11, land here, so no number fails.
        return {0.85, 0.018};
    }
}
} // namespace

double GetSurfaceFriction(std::int32_t SurfaceKind)
{
    return GetBaseGrip(SurfaceKind).Friction;
}

FKorvathSurfaceGrip GetCourseSurfaceGrip(EKorvathCourseKind CourseKind, std::int32_t SurfaceKind)
{
    if (CourseKind == EKorvathCourseKind::BasicTest)
    {
        if (SurfaceKind == 1)
        {
            return {0.68, 0.028};
        }
        if (SurfaceKind == 11)
        {
            return {0.92, 0.018};
        }
    }
    else if (CourseKind == EKorvathCourseKind::ObstacleCourse)
    {
        switch (SurfaceKind)
        {
        case 1:
            return {0.72, 0.025};
        case 2:
            return {0.52, 0.018};
        case 4:
            return {0.58, 0.042};
        default:
            break;
        }
    }
    return GetBaseGrip(SurfaceKind);
}

double ComputeGroundContactForce(double Sinkage, double Radius, double TireWidth, std::int32_t SurfaceKind,
                                 double Deflection)
{
    // A pressure k sinkage^n over the tyre width times the chord of the tyre circle at the total penetration.
    const double Penetration = std::min(Sinkage + std::max(Deflection, 0.0), Radius);
    // With radius 0.5 and penetration 0.1 the root is of 0.09, giving a 0.6 m chord; capping
    // penetration at the radius stops it at the diameter.
    const double Chord = 2.0 * std::sqrt(std::max(2.0 * Radius * Penetration - Penetration * Penetration, 0.0));
    const bool bSofter = SurfaceKind == 5;
    const double Exponent = bSofter ? 1.05 : 1.15;
    const double Stiffness = bSofter ? 245000.0 : 720000.0;
    // Clamping keeps pow from returning NaN for negative sinkage, and deflection alone gives no
    // force.
    return Stiffness * std::pow(std::max(Sinkage, 0.0), Exponent) * TireWidth * Chord;
}
