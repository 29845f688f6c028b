#include "Drovane/Dynamics/Vehicle/KorvathWheelSpeedSearch.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr int BisectionSteps = 32;
constexpr int SecantSteps = 8;
// Bound on the rounding error of one residual evaluation relative to the scale of its terms: some 900 units in
// the last place, where a careful count of its operations gives fewer than 30.
constexpr double RelativeNoise = 1e-13;

[[gnu::always_inline]] inline double Residual(const FKorvathWheelSpeedSearch& S, double Q, double& Tanh)
{
    const double Fx = LongitudinalSlipForce(S.Law, S.Sy2, Q);
    Tanh = std::tanh(Q / 0.12);
    return (Q - S.Omega) - (S.DriveTorque - S.Law.Radius * (S.Fx0 + (Fx - S.Fx0) * S.Lambda) - Tanh * S.HoldTorque) *
                               S.Step / S.Inertia;
}

[[gnu::always_inline]] inline double Residual(const FKorvathWheelSpeedSearch& S, double Q)
{
    double Tanh = 0.0;
    return Residual(S, Q, Tanh);
}

// A rough slope of the residual at Q, whose hyperbolic tangent there is Tanh: the spin term's exact slope plus the
// slip force's slope as if it followed Sx unsaturated.
double EstimatedSlope(const FKorvathWheelSpeedSearch& S, double Q, double Tanh)
{
    const FKorvathSlipLaw& L = S.Law;
    const double Normaliser = std::max({std::abs(L.Vx), std::abs(Q * L.Radius), 0.75});
    const FKorvathSlipSaturation Saturation = SaturateSlip(L, S.Sy2, Q);
    const double Share = Saturation.bActive ? Saturation.Magnitude / Saturation.Length : 1.0;
    const double Spin = S.HoldTorque * (1.0 - Tanh * Tanh) / 0.12;
    const double Slip = L.Radius * S.Lambda * Share * L.Radius * L.Cx / Normaliser;
    return 1.0 + (Spin + Slip) * S.Step / S.Inertia;
}

// Trial speeds whose residual sign is settled: everything at or above Above is positive, everything at or below
// AtOrBelow is not.
struct FSettledSigns
{
    double Above = std::numeric_limits<double>::infinity();
    double AtOrBelow = -std::numeric_limits<double>::infinity();
    double Noise = 0.0; // bound on one evaluation's rounding error; 0: nothing is ever settled

    // With the exact residual non-decreasing in Q, a value clear of the noise settles one whole side.
    void Note(double Q, double Value)
    {
        if (!(Noise > 0.0))
        {
            return;
        }
        if (Value > 2.0 * Noise)
        {
            Above = std::min(Above, Q);
        }
        else if (Value < -2.0 * Noise)
        {
            AtOrBelow = std::max(AtOrBelow, Q);
        }
    }
};

// The exact residual is (Q - Omega) plus the torque terms, whose slope only the slip term Sx can make negative:
// where Sx is normalised by |Q Radius| with Q against Vx it falls by at most Cx |Vx| / (Q^2 Radius), with
// |Q Radius| at least the floor, and the force follows Sx at a slope in [0, 1]. The residual rises across the
// whole bracket when that fall, carried into the residual, stays below half the unit slope of (Q - Omega).
// Returns the noise bound then, else 0.
double RisingNoise(const FKorvathWheelSpeedSearch& S, double Lower, double Upper)
{
    const FKorvathSlipLaw& L = S.Law;
    const double Floor = std::max(std::abs(L.Vx), 0.75);
    const bool bFinite = std::isfinite(Lower) && std::isfinite(Upper) && std::isfinite(L.Vx) &&
                         std::isfinite(L.Radius) && std::isfinite(L.Cx) && std::isfinite(L.Limit) &&
                         std::isfinite(S.Sy2) && std::isfinite(S.Omega) && std::isfinite(S.DriveTorque) &&
                         std::isfinite(S.Fx0) && std::isfinite(S.Lambda) && std::isfinite(S.HoldTorque) &&
                         std::isfinite(S.Step) && std::isfinite(S.Inertia);
    if (!bFinite || !(L.Radius > 0.0) || !(L.Cx > 0.0) || !(L.Limit >= 0.0) || !(S.Sy2 >= 0.0) || !(S.Lambda >= 0.0) ||
        !(S.HoldTorque >= 0.0) || !(S.Step > 0.0) || !(S.Inertia > 0.0))
    {
        return 0.0;
    }
    const double Fall = S.Step * L.Radius * L.Radius * S.Lambda * L.Cx * std::abs(L.Vx) / (S.Inertia * Floor * Floor);
    if (!(Fall < 0.5))
    {
        return 0.0;
    }
    // |Fx| <= Limit; Fx enters scaled by Lambda, and with it the rounding of the slip term, which Cx bounds. The
    // residual's first term is |Q - Omega| <= the bracket width at most.
    const double Force = 2.0 * std::abs(S.Fx0) + L.Limit + S.Lambda * L.Cx;
    const double Torque = std::abs(S.DriveTorque) + L.Radius * Force + S.HoldTorque;
    const double Scale = std::abs(Upper - Lower) + Torque * S.Step / S.Inertia;
    return std::isfinite(Scale) ? RelativeNoise * Scale : 0.0;
}

// Secant steps from Omega, kept inside the unsettled part of the bracket, until a value falls within the noise;
// then one probe on either side of it settles all but a few noise widths around the balance.
void LocateBalance(const FKorvathWheelSpeedSearch& S, double Lower, double Upper, FSettledSigns& Signs)
{
    double X0 = std::clamp(S.Omega, Lower, Upper);
    double Tanh = 0.0;
    double G0 = Residual(S, X0, Tanh);
    Signs.Note(X0, G0);
    double X1 = X0 - G0 / EstimatedSlope(S, X0, Tanh);
    X1 = std::isfinite(X1) ? std::clamp(X1, Lower, Upper) : X0;
    double G1 = Residual(S, X1);
    Signs.Note(X1, G1);
    // Near enough once the probes' window is a small part of the bisection's final bracket, or within the noise.
    const double Close = std::max(2.0 * Signs.Noise, (Upper - Lower) * 0x1p-35);
    for (int Iteration = 0; Iteration < SecantSteps; ++Iteration)
    {
        const double Near = std::abs(G0) < std::abs(G1) ? X0 : X1;
        const double NearValue = std::min(std::abs(G0), std::abs(G1));
        if (NearValue <= Close)
        {
            const double Reach = NearValue + 4.0 * Signs.Noise;
            const double Right = std::min(Near + Reach, Upper);
            const double Left = std::max(Near - Reach, Lower);
            Signs.Note(Right, Residual(S, Right));
            Signs.Note(Left, Residual(S, Left));
            return;
        }
        const double Low = std::max(Signs.AtOrBelow, Lower);
        const double High = std::min(Signs.Above, Upper);
        double X2 = X1 - G1 * (X1 - X0) / (G1 - G0);
        if (!(X2 > Low && X2 < High))
        {
            X2 = 0.5 * (Low + High);
        }
        X0 = X1;
        G0 = G1;
        X1 = X2;
        G1 = Residual(S, X1);
        Signs.Note(X1, G1);
    }
}
} // namespace

double WheelSpeedResidual(const FKorvathWheelSpeedSearch& Search, double Q)
{
    return Residual(Search, Q);
}

double SolveWheelSpeed(const FKorvathWheelSpeedSearch& Search)
{
    double Lower = Search.Omega - Search.HalfWidth;
    double Upper = Search.Omega + Search.HalfWidth;
    FSettledSigns Signs;
    Signs.Noise = RisingNoise(Search, Lower, Upper);
    if (Signs.Noise > 0.0)
    {
        LocateBalance(Search, Lower, Upper, Signs);
    }
    for (int Iteration = 0; Iteration < BisectionSteps; ++Iteration)
    {
        const double Q = (Lower + Upper) / 2.0;
        const bool bSettled = Signs.Noise > 0.0 && (Q >= Signs.Above || Q <= Signs.AtOrBelow);
        bool bAbove = Q >= Signs.Above;
        if (!bSettled)
        {
            const double Value = Residual(Search, Q);
            bAbove = Value > 0.0;
            Signs.Note(Q, Value);
        }
        if (bAbove)
        {
            Upper = Q;
        }
        else
        {
            Lower = Q;
        }
    }
    return (Lower + Upper) / 2.0;
}
