// The traction of the driven wheels in one state: the load they carry, their load-weighted slip and spin-up, and
// the peaks of all four wheels. The trial pilot and the obstacle audit's reports read it.
#pragma once

#include "Drovane/Dynamics/Vehicle/KorvathVehicleState.h"
#include "Drovane/Shared/Records/KorvathVehicleConfiguration.h"

struct FKorvathDrivenWheelSummary
{
    double DrivenGroundedLoadN = 0.0;             // N on driven wheels in contact
    double LoadWeightedPositiveSlip = 0.0;        // driving slip ratio weighted by load; 0 without load
    double LoadWeightedPeripheralExcessMps = 0.0; // m/s of tread speed above road speed, weighted by load
    double MaximumPositiveWheelSlip = 0.0;        // of all four wheels
    double MaximumWheelPeripheralSpeedMps = 0.0;  // m/s, of all four wheels
    double MaximumWheelTemperatureC = 0.0;        // C, of all four tyres, at least 0
};

// Driven wheels are the front pair with four-wheel drive or front-axle drive, the rear pair with four-wheel drive
// or rear-axle drive.
FKorvathDrivenWheelSummary SummarizeDrivenWheels(const FKorvathVehicleState& State,
                                                 const FKorvathVehicleConfiguration& Configuration);
