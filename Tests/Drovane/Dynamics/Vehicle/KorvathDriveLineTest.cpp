/*
 * Checks the path from throttle to wheel torque one stage at a time: full-load curve, governor and
 * limiter, gear choice, converter or clutch, then the splits between axles and wheels. Engine
 * speed, gear and wheel speeds are set by hand in a fresh state, and apart from the stall test a
 * single UpdateDriveLine call is made, so the expected torque follows directly from those inputs.
 * Wheel speeds act as the load side, since they fix the converter's speed ratio and the direction
 * in which the differentials move torque. The stall test instead repeats the step, because the
 * engine has to be dragged down over time.
 */
#include "Drovane/Dynamics/Vehicle/KorvathDriveLine.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using KorvathMath::Pi;

constexpr double H = 0.0014;

double RadPerSecond(double Rpm)
{
    return Rpm * Pi / 30.0;
}

// Same order as the WheelTorques of the output: front left, front right, rear left, rear right.
void SetWheelSpeeds(FKorvathVehicleState& S, double Fl, double Fr, double Rl, double Rr)
{
    S.Wheels[0].AngularSpeed = Fl;
    S.Wheels[1].AngularSpeed = Fr;
    S.Wheels[2].AngularSpeed = Rl;
    S.Wheels[3].AngularSpeed = Rr;
}
} // namespace

TEST(DriveLine, FullLoadCurvePoints)
{
    // The curve's speed points scale with MaxRpm: with 4000 instead of 5800 the peak moves from
    // 3200 to about 2207 rpm, still at 360.
    FKorvathVehicleConfiguration Stretched;
    Stretched.MaxRpm = 4000.0;
    const FKorvathVehicleConfiguration Default;
    struct FCase
    {
        const char* Name;
        const FKorvathVehicleConfiguration* Configuration;
        double Rpm, Throttle, Expected;
    };
    // Expected values are fractions of the 360 peak, so idle is 0.52 * 360 = 187.2. Throttle above
    // 1 counts as 1, and past the red line the curve keeps its last value, 0.69 * 360 = 248.4,
    // instead of running on downwards.
    const FCase Cases[] = {
        {"peak", &Default, 3200.0, 1.0, 360.0},
        {"idle", &Default, 850.0, 1.0, 187.2},
        {"between points", &Default, 2800.0, 1.0, 0.98 * 360.0},
        {"half throttle", &Default, 3200.0, 0.5, 180.0},
        {"throttle clamped", &Default, 3200.0, 1.7, 360.0},
        {"red line point", &Default, 5800.0, 1.0, 0.69 * 360.0},
        {"beyond red line", &Default, 9000.0, 1.0, 0.69 * 360.0},
        {"stretched peak", &Stretched, 3200.0 * 4000.0 / 5800.0, 1.0, 360.0},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_NEAR(EngineFullLoadTorque(Case.Rpm, Case.Throttle, *Case.Configuration), Case.Expected, 1e-9)
            << Case.Name;
    }
}

TEST(DriveLine, GovernorAndLimiter)
{
    const FKorvathVehicleConfiguration C;
    struct FCase
    {
        const char* Name;
        double Rpm, Throttle, ExpectedTorque;
    };
    // The larger of driver throttle and governor opening wins. At 600 rpm full load is about 174.5
    // and the governor stops at 0.38, giving 66.3; a driver throttle of 0.5 replaces that. At 800
    // rpm, only 50 below 850, it opens to 0.125. At 5800 the limiter cuts torque to zero although
    // the curve itself still gives 248.4.
    const FCase Cases[] = {
        {"governor raises to its ceiling", 600.0, 0.0, (0.40 + 0.12 * 600.0 / 850.0) * 360.0 * 0.38},
        {"governor partly open", 800.0, 0.0, (0.40 + 0.12 * 800.0 / 850.0) * 360.0 * 0.125},
        {"governor idle above idle", 900.0, 0.0, 0.0},
        {"driver above governor", 600.0, 0.5, (0.40 + 0.12 * 600.0 / 850.0) * 360.0 * 0.5},
        {"limiter", 5800.0, 1.0, 0.0},
    };
    for (const FCase& Case : Cases)
    {
        FKorvathVehicleState S;
        // Neutral keeps automatic shifts out of the result; the shift test below confirms that
        // gear 0 stays.
        S.Gear = 0;
        S.EngineSpeed = RadPerSecond(Case.Rpm);
        FKorvathDriverInput In;
        In.Throttle = Case.Throttle;
        UpdateDriveLine(H, C, S, In);
        EXPECT_NEAR(S.EngineTorque, Case.ExpectedTorque, 1e-9) << Case.Name;
    }
}

TEST(DriveLine, AutomaticShiftPoints)
{
    const FKorvathVehicleConfiguration C;
    struct FCase
    {
        const char* Name;
        int Gear;
        double Rpm, Throttle;
        bool bInhibited;
        int ExpectedGear;
    };
    // The pairs lie 1 rpm either side of the shift points at half throttle, 3800 up and 1425 down.
    // The remaining rows use speeds that would call for a shift and check that the end gears,
    // neutral or inhibition prevent it.
    const FCase Cases[] = {
        {"upshift above 3800 at half throttle", 2, 3801.0, 0.5, false, 3},
        {"hold below upshift", 2, 3799.0, 0.5, false, 2},
        {"downshift below 1425", 2, 1424.0, 0.5, false, 1},
        {"hold above downshift", 2, 1426.0, 0.5, false, 2},
        {"never above sixth", 6, 6000.0, 0.0, false, 6},
        {"never below first", 1, 900.0, 0.0, false, 1},
        {"neutral stays", 0, 5000.0, 0.0, false, 0},
        {"inhibited does not shift", 2, 5000.0, 0.0, true, 2},
    };
    for (const FCase& Case : Cases)
    {
        FKorvathVehicleState S;
        S.Gear = Case.Gear;
        S.EngineSpeed = RadPerSecond(Case.Rpm);
        FKorvathDriverInput In;
        In.Throttle = Case.Throttle;
        In.bDriveInhibited = Case.bInhibited;
        UpdateDriveLine(H, C, S, In);
        EXPECT_EQ(S.Gear, Case.ExpectedGear) << Case.Name;
        // The timer must hold its full 0.3 after the call that shifts, so that step is not yet
        // counted off. A call that doesn't shift leaves it at zero.
        EXPECT_DOUBLE_EQ(S.ShiftTimer, Case.ExpectedGear != Case.Gear ? 0.3 : 0.0) << Case.Name;
    }
}

TEST(DriveLine, ConverterMultipliesTorqueBelowCoupling)
{
    const FKorvathVehicleConfiguration C;
    // The state keeps its starting gear, which the expected torque takes as first, hence Gears[0].
    const double E = C.Gears[0] * C.FinalDrive;
    const double We = RadPerSecond(2000.0);
    struct FCase
    {
        const char* Name;
        double SpeedRatio, TorqueRatio;
    };
    // The multiplication falls in a straight line from 2.05 at stall to 1 at a speed ratio of
    // 0.85: halfway, at 0.425, it is 1.525. The value 0.86 lies just past that point and must give
    // exactly 1.
    const FCase Cases[] = {{"stall", 0.0, 2.05}, {"half", 0.425, 2.05 - 1.05 * 0.5}, {"coupling", 0.86, 1.0}};
    for (const FCase& Case : Cases)
    {
        FKorvathVehicleState S;
        S.EngineSpeed = We;
        // Turns the wanted speed ratio back into a wheel speed: multiplied by E it makes the
        // converter's output turn at SpeedRatio * We.
        const double Wheel = Case.SpeedRatio * We / E;
        SetWheelSpeeds(S, Wheel, Wheel, Wheel, Wheel);
        FKorvathDriverInput In;
        In.Throttle = 0.4;
        const FKorvathDriveLineOutput Out = UpdateDriveLine(H, C, S, In);
        // Pump torque shrinks with the square of the remaining slip. At 2000 rpm it is about 526
        // at stall and 174 at ratio 0.425.
        const double Pump = 0.012 * We * We * (1.0 - Case.SpeedRatio) * (1.0 - Case.SpeedRatio);
        EXPECT_NEAR(S.ConverterSpeedRatio, Case.SpeedRatio, 1e-12) << Case.Name;
        EXPECT_FALSE(S.bConverterLocked) << Case.Name;
        EXPECT_NEAR(Out.TotalWheelTorque, C.Efficiency * Case.TorqueRatio * Pump * E, 1e-6) << Case.Name;
        EXPECT_DOUBLE_EQ(Out.WheelTorques[0], 0.0) << Case.Name << ": rear-wheel drive";
        EXPECT_NEAR(Out.WheelTorques[2] + Out.WheelTorques[3], Out.TotalWheelTorque, 1e-9) << Case.Name;
    }
}

TEST(DriveLine, ConverterLocksInThirdNearCoupling)
{
    const FKorvathVehicleConfiguration C;
    FKorvathVehicleState S;
    S.Gear = 3;
    S.EngineSpeed = RadPerSecond(2000.0);
    // A ratio of 0.95 in third locks the converter, whereas 0.86 in first, used above, leaves it
    // open.
    const double Wheel = 0.95 * S.EngineSpeed / (C.Gears[2] * C.FinalDrive);
    SetWheelSpeeds(S, Wheel, Wheel, Wheel, Wheel);
    FKorvathDriverInput In;
    In.Throttle = 0.3;
    UpdateDriveLine(H, C, S, In);
    EXPECT_TRUE(S.bConverterLocked);
    EXPECT_DOUBLE_EQ(S.AppliedClutch, 1.0);
}

TEST(DriveLine, DifferentialSplits)
{
    struct FCase
    {
        const char* Name;
        double T, Left, Right;
        bool bLocked, bLimitedSlip;
        double ExpectedLeft;
    };
    // Half the torque goes to each side, then a speed-dependent part moves to the slower one. The
    // lock moves 600 per rad/s up to 2500: a difference of 0.5 gives 300, while 10 is bounded and
    // yields 500 + 2500 = 3000 against -2000. Limited slip moves 25 per rad/s, so 2 gives 550, and
    // here its bound is 330. With both set, only the lock counts: 500 + 1200 = 1700.
    const FCase Cases[] = {
        {"open ignores difference", 1000.0, 0.0, 10.0, false, false, 500.0},
        {"locked moves bound to the slower left", 1000.0, 0.0, 10.0, true, false, 3000.0},
        {"locked moves bound to the slower right", 1000.0, 10.0, 0.0, true, false, -2000.0},
        {"locked small difference", 0.0, 1.0, 1.5, true, false, 300.0},
        {"limited slip within bound", 1000.0, 0.0, 2.0, false, true, 550.0},
        {"limited slip at bound", 1000.0, 0.0, 20.0, false, true, 830.0},
        {"lock wins over limited slip", 1000.0, 0.0, 2.0, true, true, 1700.0},
    };
    for (const FCase& Case : Cases)
    {
        const FKorvathAxleTorqueSplit Split =
            SplitAxleTorque(Case.T, Case.Left, Case.Right, Case.bLocked, Case.bLimitedSlip);
        EXPECT_NEAR(Split.Left, Case.ExpectedLeft, 1e-9) << Case.Name;
        // Whatever moves across must leave one side and reach the other, even when a side turns
        // negative.
        EXPECT_NEAR(Split.Left + Split.Right, Case.T, 1e-9) << Case.Name;
    }
}

TEST(DriveLine, CentreCouplingFavoursTheSlowerAxle)
{
    FKorvathVehicleConfiguration C;
    C.FourWheelDrive = true;
    C.Automatic = false;
    FKorvathVehicleState S;
    S.EngineSpeed = RadPerSecond(2500.0);
    SetWheelSpeeds(S, 10.0, 10.0, 12.0, 12.0);
    FKorvathDriverInput In;
    In.Throttle = 1.0;
    const FKorvathDriveLineOutput Out = UpdateDriveLine(H, C, S, In);
    const double Front = Out.WheelTorques[0] + Out.WheelTorques[1];
    // The rear axle turns 2 rad/s faster, so the front receives 800 beyond its even half, and the
    // rear gives up the same amount.
    EXPECT_NEAR(Front - Out.TotalWheelTorque / 2.0, 800.0, 1e-9);
    EXPECT_NEAR(Front + Out.WheelTorques[2] + Out.WheelTorques[3], Out.TotalWheelTorque, 1e-9);
}

TEST(DriveLine, InhibitedDriveGivesNoWheelTorque)
{
    // Both gearbox kinds must open completely. The checks ask for exact zeros at full throttle, so
    // no leftover drag is tolerated.
    for (const bool bAutomatic : {true, false})
    {
        FKorvathVehicleConfiguration C;
        C.Automatic = bAutomatic;
        FKorvathVehicleState S;
        S.EngineSpeed = RadPerSecond(3000.0);
        FKorvathDriverInput In;
        In.Throttle = 1.0;
        In.bDriveInhibited = true;
        const FKorvathDriveLineOutput Out = UpdateDriveLine(H, C, S, In);
        EXPECT_DOUBLE_EQ(Out.TotalWheelTorque, 0.0) << bAutomatic;
        EXPECT_DOUBLE_EQ(S.AppliedClutch, 0.0) << bAutomatic;
        for (const double T : Out.WheelTorques)
        {
            EXPECT_DOUBLE_EQ(T, 0.0) << bAutomatic;
        }
    }
}

// Wheels held still in first with the clutch engaged: only a manual clutch without assistance stalls.
TEST(DriveLine, ClutchStallOnlyWithoutAssistance)
{
    for (const bool bAssisted : {false, true})
    {
        FKorvathVehicleConfiguration C;
        C.Automatic = false;
        C.AssistedClutch = bAssisted;
        FKorvathVehicleState S;
        FKorvathDriverInput In;
        double Lowest = S.EngineSpeed;
        for (int Step = 0; Step < 1000; ++Step)
        {
            // The wheels are stopped anew before each step, so the engine always works against a
            // standing driveline.
            SetWheelSpeeds(S, 0.0, 0.0, 0.0, 0.0);
            UpdateDriveLine(H, C, S, In);
            // A stalled engine has zero speed, which would hide how low the running engine was
            // pulled.
            if (S.bEngineRunning)
            {
                Lowest = std::min(Lowest, S.EngineSpeed);
            }
        }
        EXPECT_EQ(S.bEngineRunning, bAssisted) << bAssisted;
        if (bAssisted)
        {
            EXPECT_GT(Lowest, RadPerSecond(650.0));
        }
        else
        {
            EXPECT_DOUBLE_EQ(S.EngineSpeed, 0.0);
            EXPECT_DOUBLE_EQ(S.EngineTorque, 0.0);
        }
    }
}
