// The implicit wheel-speed solve of one wheel step: the speed at which the spin change over the step balances the
// drive, slip-force, brake and rolling-resistance torques, found by a fixed 32-step bisection.
#pragma once

#include "Drovane/Dynamics/Vehicle/KorvathSlipLaw.h"

struct FKorvathWheelSpeedSearch
{
    FKorvathSlipLaw Law;
    double Sy2 = 0.0;         // N^2, square of the lateral slip term
    double Omega = 0.0;       // rad/s, wheel speed at the start of the step
    double DriveTorque = 0.0; // N m
    double Fx0 = 0.0;         // N, longitudinal force of the previous step
    double Lambda = 0.0;      // [0, 1): share of the new slip force the relaxed force takes this step
    double HoldTorque = 0.0;  // N m, brake plus rolling-resistance torque, >= 0, opposing the spin
    double Step = 0.0;        // s, > 0
    double Inertia = 0.0;     // kg m^2, > 0
    double HalfWidth = 0.0;   // rad/s, > 0: the bisection starts on Omega +- HalfWidth
};

// The residual whose sign steers the bisection at the trial speed Q (rad/s); positive above the balance.
double WheelSpeedResidual(const FKorvathWheelSpeedSearch& Search, double Q);

// The midpoint of the bracket left after 32 bisection steps on the residual's sign, bit for bit. Where the
// residual provably rises with Q across the bracket, a few secant steps locate the balance first and the
// bisection evaluates the residual only at midpoints whose sign that does not already settle.
double SolveWheelSpeed(const FKorvathWheelSpeedSearch& Search);
