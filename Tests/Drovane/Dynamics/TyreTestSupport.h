// Independent references for the tyre tests: the potential density written out plainly and a composite
// Simpson rule, so that the production integrals can be checked against brute force.
#pragma once

#include "Drovane/Dynamics/WheelContact/KorvathWheelShape.h"

#include <algorithm>
#include <cmath>

namespace TyreTest
{
inline double PotentialDensity(const FKorvathWheelShape& Shape, const FKorvathCourseVector& Point)
{
    const FKorvathCourseVector D = Point - Shape.Center;
    const double Z = Dot(D, Shape.Axis);
    const FKorvathCourseVector Radial = D - Shape.Axis * Z;
    const double Rho = Length(Radial);
    const double W = std::max(1.0 - Z * Z / (Shape.HalfWidth * Shape.HalfWidth), 0.0);
    const double Shoulder = std::max(Rho - Shape.RimRadius, 0.0);
    const double Phi = std::max(W - Shoulder * Shoulder / (Shape.SidewallRadius * Shape.SidewallRadius), 0.0);
    return W * W * Phi;
}

// Composite Simpson rule with Intervals (even) sub-intervals.
template <typename FFunction> double Simpson(FFunction&& Function, double Low, double High, int Intervals)
{
    const double H = (High - Low) / Intervals;
    double Sum = Function(Low) + Function(High);
    for (int Index = 1; Index < Intervals; ++Index)
    {
        Sum += Function(Low + Index * H) * (Index % 2 == 1 ? 4.0 : 2.0);
    }
    return Sum * H / 3.0;
}

// The shape turned by the small rotation vector Omega about its centre.
inline FKorvathWheelShape Rotated(const FKorvathWheelShape& Shape, const FKorvathCourseVector& Omega)
{
    const double Angle = Length(Omega);
    FKorvathWheelShape Result = Shape;
    if (Angle == 0.0)
    {
        return Result;
    }
    const FKorvathCourseVector K = Omega * (1.0 / Angle);
    const FKorvathCourseVector& V = Shape.Axis;
    Result.Axis = V * std::cos(Angle) + Cross(K, V) * std::sin(Angle) + K * (Dot(K, V) * (1.0 - std::cos(Angle)));
    return Result;
}

inline FKorvathWheelShape Moved(const FKorvathWheelShape& Shape, const FKorvathCourseVector& Offset)
{
    FKorvathWheelShape Result = Shape;
    Result.Center = Shape.Center + Offset;
    return Result;
}

inline FKorvathCourseVector Unit(const FKorvathCourseVector& V)
{
    return V * (1.0 / Length(V));
}
} // namespace TyreTest
