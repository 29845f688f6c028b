/*
 * Checks how four wheel readings are reduced to one summary for the throttle law. SpinningWheels
 * builds a vehicle state by hand, SummarizeDrivenWheels turns it and a drive layout into the
 * summary, and the first test hands that summary on to StepRockCrawlPedal. The load-weighted
 * figures count driven wheels in contact, while the peaks cover all four.
 */
#include "Drovane/Audit/KorvathDrivenWheelSummary.h"

#include "Drovane/Audit/KorvathTrialPilotLaws.h"

#include <gtest/gtest.h>

namespace
{
// Every wheel slipping and spinning up at 0.5 m/s road speed; bInContact per wheel FL, FR, RL, RR.
FKorvathVehicleState SpinningWheels(bool FL, bool FR, bool RL, bool RR)
{
    FKorvathVehicleState State;
    State.Speed = 0.5;
    const bool Contact[4] = {FL, FR, RL, RR};
    for (int Index = 0; Index < 4; ++Index)
    {
        FKorvathWheelState& Wheel = State.Wheels[Index];
        Wheel.bInContact = Contact[Index];
        Wheel.Load = Contact[Index] ? 4000.0 : 0.0;
        Wheel.SlipRatio = 0.3;
        Wheel.AngularSpeed = 10.0;
        Wheel.RollingRadius = 0.4;
        // The readings run 30, 31, 32, 33, so the expected peak of 33 is found only if the last
        // wheel is counted, on the ground or not.
        Wheel.TireTemperature = 30.0 + Index;
    }
    return State;
}
} // namespace

TEST(DrivenWheelSummary, NoLoadedDrivenWheelGivesZeroLoadFiguresAndNoCrawlThrottle)
{
    struct FCase
    {
        const char* Name;
        FKorvathVehicleState State;
        bool bFourWheelDrive;
        std::int32_t TwoWheelDriveAxle; // 0 rear, 1 front
    };
    const FCase Cases[] = {
        {"four-wheel drive, all wheels in the air", SpinningWheels(false, false, false, false), true, 0},
        {"rear drive, only the front wheels down", SpinningWheels(true, true, false, false), false, 0},
        {"front drive, only the rear wheels down", SpinningWheels(false, false, true, true), false, 1},
    };
    for (const FCase& Case : Cases)
    {
        FKorvathVehicleConfiguration Configuration;
        Configuration.FourWheelDrive = Case.bFourWheelDrive;
        Configuration.TwoWheelDriveAxle = Case.TwoWheelDriveAxle;
        const FKorvathDrivenWheelSummary Summary = SummarizeDrivenWheels(Case.State, Configuration);
        // With no load to divide by, the weighted means must come out as plain zero; a 0/0 would
        // give NaN, which fails an equality check.
        EXPECT_EQ(Summary.DrivenGroundedLoadN, 0.0) << Case.Name;
        EXPECT_EQ(Summary.LoadWeightedPositiveSlip, 0.0) << Case.Name;
        EXPECT_EQ(Summary.LoadWeightedPeripheralExcessMps, 0.0) << Case.Name;
        // The peaks still cover all four wheels.
        EXPECT_DOUBLE_EQ(Summary.MaximumPositiveWheelSlip, 0.3) << Case.Name;
        EXPECT_DOUBLE_EQ(Summary.MaximumWheelPeripheralSpeedMps, 4.0) << Case.Name;
        EXPECT_DOUBLE_EQ(Summary.MaximumWheelTemperatureC, 33.0) << Case.Name;
        for (const double Demand : {0.2, 0.9})
        {
            EXPECT_EQ(StepRockCrawlPedal(Demand, Summary, 0.9, 0.0, 0.05, 1.0).Throttle, 0.0) << Case.Name;
        }
    }
}

TEST(DrivenWheelSummary, LoadWeightsTheDrivenWheelsInContact)
{
    FKorvathVehicleState State = SpinningWheels(true, true, true, true);
    State.Wheels[0].Load = 6000.0;
    State.Wheels[0].SlipRatio = 0.1;
    State.Wheels[3].SlipRatio = -0.2; // braking slip counts as none
    FKorvathVehicleConfiguration Configuration;
    Configuration.FourWheelDrive = true;
    const FKorvathDrivenWheelSummary Summary = SummarizeDrivenWheels(State, Configuration);
    EXPECT_DOUBLE_EQ(Summary.DrivenGroundedLoadN, 18000.0);
    // Wheel 0 gives 600, wheels 1 and 2 give 1200 each and wheel 3 gives nothing, so the mean is
    // 3000 / 18000, about 0.167. Wheel 3 still counts in the divisor with its 4000 N.
    EXPECT_NEAR(Summary.LoadWeightedPositiveSlip, (6000.0 * 0.1 + 4000.0 * 0.3 * 2.0) / 18000.0, 1e-12);
    // Each rim runs at 10 * 0.4 = 4 m/s against 0.5 m/s of road speed, so the mean excess is 3.5
    // whatever the weights.
    EXPECT_NEAR(Summary.LoadWeightedPeripheralExcessMps, 3.5, 1e-12);
}
