// The 3x3 matrix of the vehicle model and the few vector helpers its dynamics need beyond the course
// model's plain vector. A rotation stores the rotated frame's axes as rows.
#pragma once

#include "Drovane/Course/KorvathCourseVector.h"

#include <algorithm>
#include <cmath>

struct FKorvathMatrix3
{
    FKorvathCourseVector Rows[3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};

    friend bool operator==(const FKorvathMatrix3&, const FKorvathMatrix3&) = default;
};

namespace KorvathMath
{
inline constexpr double Pi = 3.14159265358979323846;

inline double Clamp(double Value, double Low, double High)
{
    return Value < Low ? Low : (Value > High ? High : Value);
}

// The vector with its length floored at Floor; a zero vector stays zero.
inline FKorvathCourseVector Normalized(const FKorvathCourseVector& V, double Floor = 1e-12)
{
    return V * (1.0 / std::max(Length(V), Floor));
}

// A vector given in the frame whose axes are the rows of Axes, expressed in the outer frame.
inline FKorvathCourseVector ToOuter(const FKorvathMatrix3& Axes, const FKorvathCourseVector& V)
{
    return Axes.Rows[0] * V.X + Axes.Rows[1] * V.Y + Axes.Rows[2] * V.Z;
}

// An outer-frame vector in the frame whose axes are the rows of Axes.
inline FKorvathCourseVector ToInner(const FKorvathMatrix3& Axes, const FKorvathCourseVector& V)
{
    return {Dot(Axes.Rows[0], V), Dot(Axes.Rows[1], V), Dot(Axes.Rows[2], V)};
}

// The cosine and sine of Angle (rad). A zero angle, where many solves start and an unsteered wheel stays, needs no
// library call; its sign is kept in the sine.
inline void CosineSine(double Angle, double& Cosine, double& Sine)
{
    const bool bZero = Angle == 0.0;
    Cosine = bZero ? 1.0 : std::cos(Angle);
    Sine = bZero ? Angle : std::sin(Angle);
}

inline FKorvathMatrix3 Transposed(const FKorvathMatrix3& M)
{
    FKorvathMatrix3 T;
    T.Rows[0] = {M.Rows[0].X, M.Rows[1].X, M.Rows[2].X};
    T.Rows[1] = {M.Rows[0].Y, M.Rows[1].Y, M.Rows[2].Y};
    T.Rows[2] = {M.Rows[0].Z, M.Rows[1].Z, M.Rows[2].Z};
    return T;
}

inline double Component(const FKorvathCourseVector& V, int Index)
{
    return Index == 0 ? V.X : (Index == 1 ? V.Y : V.Z);
}

inline double& Component(FKorvathCourseVector& V, int Index)
{
    return Index == 0 ? V.X : (Index == 1 ? V.Y : V.Z);
}

inline bool IsFinite(const FKorvathCourseVector& V)
{
    return std::isfinite(V.X) && std::isfinite(V.Y) && std::isfinite(V.Z);
}
} // namespace KorvathMath
