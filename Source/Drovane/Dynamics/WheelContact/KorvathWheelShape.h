// The tyre as one fixed solid of revolution, its penetration potential and the exact integrals of that
// potential against a plane or along a vertical line, shared by every wheel-ground contact solve.
#pragma once

#include "Drovane/Course/KorvathCourseVector.h"
#include "Drovane/Dynamics/WheelContact/KorvathPatchIntegral.h"
#include "Drovane/Dynamics/WheelContact/KorvathValueRate.h"

#include <array>

// The solid is |z| <= HalfWidth, rho <= RimRadius + SidewallRadius sqrt(1 - z^2 / HalfWidth^2) in the tyre frame
// (z along Axis, rho the distance from the axis line): a rim cylinder with a half-elliptic shoulder, so the
// outer radius is Radius at mid-width and RimRadius at the tread edges.
struct FKorvathWheelShape
{
    FKorvathCourseVector Center; // m, world
    FKorvathCourseVector Axis;   // unit spin axis, world
    double Radius = 0.0;         // m, outer tyre radius r
    double HalfWidth = 0.0;      // m, b = tyre width / 2
    double RimRadius = 0.0;      // m, R_c = 0.7632183908045977 r
    double SidewallRadius = 0.0; // m, a = 0.2367816091954023 r; RimRadius + SidewallRadius = Radius
};

inline constexpr double KorvathRimRadiusRatio = 0.7632183908045977;
inline constexpr double KorvathSidewallRadiusRatio = 0.2367816091954023;

// Capacity of the break-point list of one plane integral: both ends plus every crossing of the cut circles.
inline constexpr int KorvathMaxSectionAngles = 16;

// Copies the centre, normalises the axis (length floored at 1e-12) and derives the four sizes from r and width.
FKorvathWheelShape MakeWheelShape(const FKorvathCourseVector& Center, const FKorvathCourseVector& Axis, double Radius,
                                  double TireWidth);

// Distance from the centre to the tyre's farthest point along a unit direction whose axial component is
// AxialComponent (m).
double TyreSupportExtent(const FKorvathWheelShape& Shape, double AxialComponent);

// True for every point at or above the centre height, else when the point is strictly closer to the centre than
// the farthest point of the solid.
bool IsWithinTyreReach(const FKorvathWheelShape& Shape, const FKorvathCourseVector& Point);

// The squared distance (m^2) from the centre to the farthest point of the solid, and the same test with it worked
// out once for many points.
double GetTyreReachSquared(const FKorvathWheelShape& Shape);
inline bool IsWithinTyreReach(const FKorvathWheelShape& Shape, const FKorvathCourseVector& Point, double ReachSquared)
{
    if (Point.Z >= Shape.Center.Z)
    {
        return true;
    }
    const FKorvathCourseVector D = Point - Shape.Center;
    return Dot(D, D) < ReachSquared;
}

// Exact integral of the potential density over the part of the solid with PlaneNormal . P <= PlaneOffset.
// PlaneNormal is normalised in place (length floored at 1e-12). GroundRate is 0.
FKorvathPatchIntegral IntegrateSectionAgainstPlane(const FKorvathWheelShape& Shape, FKorvathCourseVector& PlaneNormal,
                                                   double PlaneOffset);

// The same integral with every node term worked out one at a time, as on a processor without AVX2; where
// UseAvxQuadrature holds, IntegrateSectionAgainstPlane takes four node terms at a time with the same bits.
FKorvathPatchIntegral IntegrateSectionAgainstPlaneScalar(const FKorvathWheelShape& Shape,
                                                         FKorvathCourseVector& PlaneNormal, double PlaneOffset);

// Integral along the whole vertical line through world (X, Y) of a cheaper ellipsoid model of the tyre
// (radius r in the wheel plane, b along the axis). GroundRate is 0.
FKorvathPatchIntegral TyreColumnIntegrals(const FKorvathWheelShape& Shape, double X, double Y);

// Integral of the potential density over the cross-section disc at axial coordinate Z restricted to the
// in-plane coordinate x <= Q; Rate is its derivative in Q.
FKorvathValueRate TyreSectionCut(const FKorvathWheelShape& Shape, double Z, double Q);

// Integral of rho^K (K in {0, 1, 2}) over the part x <= Q of the disc of radius DiscRadius at the origin; Rate is
// its derivative in Q (the line integral along the chord x = Q).
FKorvathValueRate DiscSegmentIntegrals(double DiscRadius, double Q, int K);

// Appends the solutions t of X sin t + Y cos t = C folded into the open window (-pi/2, pi/2); nothing is
// appended once Count reaches KorvathMaxSectionAngles.
void AddSectionCrossingAngles(std::array<double, KorvathMaxSectionAngles>& Angles, int& Count, double X, double Y,
                              double C);
