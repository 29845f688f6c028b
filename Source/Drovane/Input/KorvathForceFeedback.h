// The steering-wheel torque and gamepad rumble of one frame, worked out from the published vehicle state.
#pragma once

#include "Drovane/Dynamics/Vehicle/KorvathVehicleState.h"
#include "Drovane/Shared/Records/KorvathDrivingProfile.h"

struct FKorvathForceFeedbackOutput
{
    double FfbCommand = 0.0; // -1..1, the wheel torque command
    double RumbleLow = 0.0;  // 0..0.75 x RumbleGain, the heavy low-frequency motor
    double RumbleHigh = 0.0; // 0..0.85 x RumbleGain, the light high-frequency motor
};

// LastCommand is the slew-limited wheel command carried between frames (the caller owns it). bActive permits any
// output at all; bWheelInUse says the wheel and pedals drive this frame (it silences the pad's rumble);
// bForceFeedbackDevice says a constant-force wheel is active. SteeringRate is rad/s, clamped by the caller to
// -30..30. A frame time outside (0, 0.25] s gives no output and resets LastCommand.
FKorvathForceFeedbackOutput ComputeForceFeedback(double& LastCommand, double DeltaSeconds,
                                                 const FKorvathDrivingProfile& Profile,
                                                 const FKorvathVehicleState& State, bool bActive, bool bWheelInUse,
                                                 bool bForceFeedbackDevice, double SteeringRate);
