// The tyre's saturating slip law for one wheel step: the slip terms of a trial wheel speed and the force they
// give, shared by the wheel-speed search and the force that follows from its result.
#pragma once

#include "Drovane/Dynamics/Vehicle/KorvathMatrix3.h"

#include <algorithm>
#include <cmath>

struct FKorvathSlipLaw
{
    double Radius = 0.0;  // m, rolling radius, > 0
    double Vx = 0.0;      // m/s, slide speed along the tyre heading
    double TanSlip = 0.0; // tan of the slip angle
    double Cx = 0.0;      // N per unit slip, > 0
    double Cy = 0.0;      // N per unit slip, > 0
    double Limit = 0.0;   // N, friction-limited force, >= 0
};

// The saturating slip force for a trial wheel speed, before its direction is applied: linear for small slip,
// reaching Limit at 3 x Limit.
struct FKorvathSlipSaturation
{
    double Sx = 0.0;        // longitudinal slip term, N
    double Length = 0.0;    // length of the slip terms' vector, N
    double Magnitude = 0.0; // force magnitude, N, [0, Limit]
    bool bActive = false;   // false: no force at all
};

// For the trial wheel speed Q (rad/s), with the square Sy2 (N^2) of the lateral slip term worked out by the caller.
inline FKorvathSlipSaturation SaturateSlip(const FKorvathSlipLaw& Law, double Sy2, double Q)
{
    FKorvathSlipSaturation Result;
    Result.Sx = (Q * Law.Radius - Law.Vx) / std::max({std::abs(Law.Vx), std::abs(Q * Law.Radius), 0.75}) * Law.Cx;
    Result.Length = std::sqrt(Result.Sx * Result.Sx + Sy2);
    Result.bActive = Law.Limit >= 1e-6 && Result.Length >= 1e-12;
    if (Result.bActive)
    {
        const double X = KorvathMath::Clamp(Result.Length / (3.0 * Law.Limit), 0.0, 1.0);
        Result.Magnitude = Law.Limit * (1.0 - (1.0 - X) * (1.0 - X) * (1.0 - X));
    }
    return Result;
}

// The lateral slip term, N.
inline double LateralSlipTerm(const FKorvathSlipLaw& Law)
{
    return -Law.TanSlip * Law.Cy;
}

// The longitudinal force of the trial wheel speed Q, N.
inline double LongitudinalSlipForce(const FKorvathSlipLaw& Law, double Sy2, double Q)
{
    const FKorvathSlipSaturation Slip = SaturateSlip(Law, Sy2, Q);
    return Slip.bActive ? Slip.Sx * Slip.Magnitude / Slip.Length : 0.0;
}
