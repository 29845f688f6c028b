// The drive line of one substep: engine with idle governor, limiter and stall, clutch or torque converter,
// gearbox with automatic shifting, low range, final drive, centre coupling and the axle differentials.
#pragma once

#include "Drovane/Dynamics/Vehicle/KorvathDriverInput.h"
#include "Drovane/Dynamics/Vehicle/KorvathVehicleState.h"
#include "Drovane/Shared/Records/KorvathVehicleConfiguration.h"

// Full-load torque (N m) at the engine speed EngineRpm scaled by the throttle [0, 1]; the curve is
// stretched over the configuration's MaxRpm.
double EngineFullLoadTorque(double EngineRpm, double Throttle, const FKorvathVehicleConfiguration& Configuration);

struct FKorvathAxleTorqueSplit
{
    double Left = 0.0;  // N m
    double Right = 0.0; // N m
};

// Splits the axle torque T (N m) between the wheels turning at LeftSpeed and RightSpeed (rad/s); the slower
// wheel gets the bias of a locked, limited-slip or open differential.
FKorvathAxleTorqueSplit SplitAxleTorque(double T, double LeftSpeed, double RightSpeed, bool bLocked, bool bLimitedSlip);

struct FKorvathDriveLineOutput
{
    double WheelTorques[4] = {};    // N m, FL, FR, RL, RR
    double TotalWheelTorque = 0.0;  // N m, summed over the wheels
    double EngineSpeedBefore = 0.0; // rad/s, at the start of the substep
    double EngineSpeedAfter = 0.0;  // rad/s, at its end
};

// Runs the drive line for one substep of H seconds from the wheel speeds of the previous substep; writes
// the engine, gear, clutch and converter fields of State. Input is the clamped driver input.
FKorvathDriveLineOutput UpdateDriveLine(double H, const FKorvathVehicleConfiguration& Configuration,
                                        FKorvathVehicleState& State, const FKorvathDriverInput& Input);
