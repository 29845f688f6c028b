/*
 * Reduces one vehicle state to traction figures in a single pass over the four wheels. Load, slip
 * and tread-speed sums take in driven wheels that carry load, while the peaks take in all four.
 * The sums become averages after the loop, once the total load is known.
 */
#include "Drovane/Audit/KorvathDrivenWheelSummary.h"

#include <algorithm>
#include <cmath>

FKorvathDrivenWheelSummary SummarizeDrivenWheels(const FKorvathVehicleState& State,
                                                 const FKorvathVehicleConfiguration& Configuration)
{
    const bool bFrontDriven = Configuration.FourWheelDrive || Configuration.TwoWheelDriveAxle == 1;
    // An axle value other than 1 means rear drive, so at least one pair counts as driven.
    const bool bRearDriven = Configuration.FourWheelDrive || Configuration.TwoWheelDriveAxle != 1;
    FKorvathDrivenWheelSummary Summary;
    double WeightedSlip = 0.0;
    double WeightedExcess = 0.0;
    const double RoadSpeed = std::abs(State.Speed);
    for (int Index = 0; Index < 4; ++Index)
    {
        const FKorvathWheelState& Wheel = State.Wheels[Index];
        const double Slip = std::max(Wheel.SlipRatio, 0.0);
        const double Peripheral = std::abs(Wheel.AngularSpeed * Wheel.RollingRadius);
        const bool bDriven = Index < 2 ? bFrontDriven : bRearDriven;
        if (bDriven && Wheel.bInContact && Wheel.Load > 0.0)
        {
            Summary.DrivenGroundedLoadN += Wheel.Load;
            WeightedSlip += Wheel.Load * Slip;
            WeightedExcess += Wheel.Load * std::max(Peripheral - RoadSpeed, 0.0);
        }
        Summary.MaximumPositiveWheelSlip = std::max(Summary.MaximumPositiveWheelSlip, Slip);
        Summary.MaximumWheelPeripheralSpeedMps = std::max(Summary.MaximumWheelPeripheralSpeedMps, Peripheral);
        Summary.MaximumWheelTemperatureC = std::max(Summary.MaximumWheelTemperatureC, Wheel.TireTemperature);
    }
    // Loads of 3000 N and 1000 N with slips of 0.1 and 0.3 give 600 / 4000 = 0.15; with no load
    // the averages stay 0.
    if (Summary.DrivenGroundedLoadN > 0.0)
    {
        Summary.LoadWeightedPositiveSlip = WeightedSlip / Summary.DrivenGroundedLoadN;
        Summary.LoadWeightedPeripheralExcessMps = WeightedExcess / Summary.DrivenGroundedLoadN;
    }
    return Summary;
}
