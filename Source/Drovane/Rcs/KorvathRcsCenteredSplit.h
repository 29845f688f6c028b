// The vertical split with the stick centred: the collective corrected for an off-centre mass and, with angular
// damping, the roll and pitch torques that drive the body's roll and pitch rates toward zero.
#pragma once

#include "Drovane/Rcs/KorvathRcsDirectSplit.h"

// What the split depends on besides the collective; body axes, SI units.
struct FKorvathRcsCenteredInputs
{
    bool bDamping = true;                 // damp roll and pitch; off: the collective alone
    double Response = 6.0;                // 1/s, rate at which the roll and pitch rates decay
    double VerticalThrustN = 10000.0;     // N, one vertical nozzle fully open
    FKorvathCourseVector AngularVelocity; // rad/s, body axes
    FKorvathCourseVector LateralTorque;   // N m about the centre of mass from the lateral nozzles' targets
};

// Fractions before the common normalisation; a fraction the damping drove below 0 is raised to 0 and sets
// bSaturated. Yaw is not damped.
FKorvathRcsVerticalFractions SolveRcsCenteredSplit(double Collective, const FKorvathRcsCenteredInputs& Inputs,
                                                   const FKorvathMassProperties& Mass,
                                                   const FKorvathRcsNozzleLayout& Layout, bool& bSaturated);
