// The answer of every tyre penetration integral: how much of the tyre potential lies below the ground and how
// that amount changes when the wheel moves, turns or the ground rises.
#pragma once

#include "Drovane/Course/KorvathCourseVector.h"

// Penetration is the integral of the tyre's potential density (dimensionless, 0 on the tyre surface) over the
// submerged part, so it has the unit of a volume; the gradients follow from it.
struct FKorvathPatchIntegral
{
    double Penetration = 0.0;              // m^3, >= 0
    FKorvathCourseVector CenterGradient;   // m^2: derivative of Penetration for a translation of the wheel centre
    FKorvathCourseVector RotationGradient; // m^3/rad: derivative for a small rotation of the tyre about its centre
    double GroundRate = 0.0;               // m^2 (m for one column): derivative for a rise of the ground height
};

inline void ZeroPatchIntegral(FKorvathPatchIntegral& Integral)
{
    Integral = FKorvathPatchIntegral{};
}

// Sum += Scale * Term, all eight fields.
inline void AddScaledPatchIntegral(FKorvathPatchIntegral& Sum, const FKorvathPatchIntegral& Term, double Scale)
{
    Sum.Penetration += Term.Penetration * Scale;
    Sum.CenterGradient.X += Term.CenterGradient.X * Scale;
    Sum.CenterGradient.Y += Term.CenterGradient.Y * Scale;
    Sum.CenterGradient.Z += Term.CenterGradient.Z * Scale;
    Sum.RotationGradient.X += Term.RotationGradient.X * Scale;
    Sum.RotationGradient.Y += Term.RotationGradient.Y * Scale;
    Sum.RotationGradient.Z += Term.RotationGradient.Z * Scale;
    Sum.GroundRate += Term.GroundRate * Scale;
}
