/*
 * Steps the steering and brake helpers directly with hand-built vehicle states and compares the
 * outcome with numbers worked out by hand. The helpers write their results back into the vehicle
 * state passed to them, so each case starts from a fresh one and repeats the step until slow
 * values have settled. No chassis is integrated: StandOnSlope sets attitude, wheel loads and
 * contact normals once, and they stay fixed while UpdateBrakeAssist turns pedal, slope and speed
 * into brake pressure. The hill-hold test also depends on order, because the hold must be armed
 * with the pedal pressed before the pedal is let go.
 */
#include "Drovane/Dynamics/Vehicle/KorvathBrakeControl.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using KorvathMath::Pi;

// Step in seconds; the loops below are sized by it, for example 2000 steps cover 2.8 s and 500
// steps 0.7 s.
constexpr double H = 0.0014;

// A chassis pitched nose-up by Pitch (rad) with all four wheels loaded on ground of the same slope.
void StandOnSlope(FKorvathVehicleState& S, FKorvathChassisState& Chassis, double Pitch, double FrontShare = 0.5)
{
    // The rows are the body axes in world coordinates. A positive pitch gives the forward axis a
    // positive z part, so the nose points uphill, and row 2 is the up axis that later serves as
    // ground normal.
    Chassis.Rotation.Rows[0] = {std::cos(Pitch), 0.0, std::sin(Pitch)};
    Chassis.Rotation.Rows[1] = {0.0, 1.0, 0.0};
    Chassis.Rotation.Rows[2] = {-std::sin(Pitch), 0.0, std::cos(Pitch)};
    for (int I = 0; I < 4; ++I)
    {
        S.Wheels[I].bInContact = true;
        // Wheels 0 and 1 are the front pair. The four loads sum to 20000, so FrontShare is the
        // front axle's share of the whole: 0.6 gives 6000 on each front wheel and 4000 on each
        // rear one.
        S.Wheels[I].Load = (I < 2 ? FrontShare : 1.0 - FrontShare) * 10000.0;
        S.Wheels[I].ContactNormal = Chassis.Rotation.Rows[2];
    }
}
} // namespace

TEST(BrakeControl, SteeringActuatorIsRateLimitedAndStopsAtLock)
{
    const double MaxAngle = 34.0 * Pi / 180.0;
    double Angle = 0.0;
    double Rate = 0.0;
    for (int Step = 0; Step < 2000; ++Step)
    {
        // The change per call is what the rate limit bounds: 1.8 * 0.0014 = 0.00252 rad. Full lock
        // is about 0.593 rad and needs at least 236 steps, so 2000 steps leave ample time to
        // arrive and come to rest.
        const double Before = Angle;
        UpdateSteeringActuator(Angle, Rate, 1.0, MaxAngle, 1.8, 0.1, H);
        ASSERT_LE(Angle - Before, 1.8 * H + 1e-15) << Step;
        ASSERT_LE(Angle, MaxAngle) << Step;
    }
    EXPECT_NEAR(Angle, MaxAngle, 1e-12);
    EXPECT_NEAR(Rate, 0.0, 1e-9);

    double Same = 0.1;
    double SameRate = 0.2;
    // A zero, negative or NaN step must leave angle and rate untouched. One pair of values goes
    // through all three calls, so a NaN that slipped in would also spoil the later checks.
    for (const double BadStep : {0.0, -1.0, std::nan("")})
    {
        UpdateSteeringActuator(Same, SameRate, 1.0, MaxAngle, 1.8, 0.1, BadStep);
        EXPECT_DOUBLE_EQ(Same, 0.1) << BadStep;
        EXPECT_DOUBLE_EQ(SameRate, 0.2) << BadStep;
    }
}

TEST(BrakeControl, DeviceSteeringAndAckermann)
{
    const FKorvathVehicleConfiguration C;
    FKorvathVehicleState S;
    FKorvathDriverInput In;
    In.bWheelDeviceSteering = true;
    In.Steering = 0.5;
    In.SteeringRatio = 100.0;
    // One call is enough here: device steering puts the angle straight at 17 degrees, about 0.297
    // rad, although the actuator limit tested above would allow only 0.00252 rad. The reported
    // rate is therefore the whole angle over one step, and the ratio of 100 is cut to 40.
    UpdateSteering(H, C, S, In);
    EXPECT_NEAR(S.SteeringAngle, 0.5 * 34.0 * Pi / 180.0, 1e-12);
    EXPECT_NEAR(S.SteeringAngleRate, S.SteeringAngle / H, 1e-9);
    EXPECT_DOUBLE_EQ(S.SteeringRatio, 40.0);

    // The last argument picks the side, -1 for left and +1 for right. A positive steering angle
    // turns right, which makes the right wheel the inner one.
    const double Left = AckermannSteerAngle(S.SteeringAngle, C.Wheelbase, C.Track, -1.0);
    const double Right = AckermannSteerAngle(S.SteeringAngle, C.Wheelbase, C.Track, 1.0);
    EXPECT_GT(Right, S.SteeringAngle) << "the inner wheel of a right turn turns further";
    EXPECT_LT(Left, S.SteeringAngle);
    // Both wheels aim at one turning centre on the rear axle line.
    EXPECT_NEAR(C.Wheelbase / std::tan(Left) - C.Track / 2.0, C.Wheelbase / std::tan(Right) + C.Track / 2.0, 1e-9);
    // Angles this small count as straight ahead and must give exactly zero for either sign; the
    // turning centre would lie about a million wheelbases away.
    EXPECT_DOUBLE_EQ(AckermannSteerAngle(1e-6, C.Wheelbase, C.Track, 1.0), 0.0);
    EXPECT_DOUBLE_EQ(AckermannSteerAngle(-1e-6, C.Wheelbase, C.Track, -1.0), 0.0);
}

TEST(BrakeControl, BrakeForceDistributionFollowsFrontLoad)
{
    struct FCase
    {
        const char* Name;
        bool bEbd;
        double FrontShare, Expected;
    };
    // The same 0.6 front share gives 0.74 with the distribution on and 0.64 with it off, so the
    // two paths can't be confused. Shares of 0.95 and 0.2 run into the limits 0.85 and 0.5.
    const FCase Cases[] = {
        {"front heavy", true, 0.6, 0.74},
        {"ceiling", true, 0.95, 0.85},
        {"floor", true, 0.2, 0.5},
        {"off", false, 0.6, 0.64},
    };
    for (const FCase& Case : Cases)
    {
        FKorvathVehicleConfiguration C;
        C.Ebd = Case.bEbd;
        FKorvathVehicleState S;
        FKorvathChassisState Chassis;
        StandOnSlope(S, Chassis, 0.0, Case.FrontShare);
        FKorvathDriverInput In;
        for (int Step = 0; Step < 2000; ++Step)
        {
            UpdateBrakeAssist(H, C, S, Chassis, In, 0.0, 1850.0);
        }
        EXPECT_NEAR(S.BrakeBalance, Case.Expected, 1e-9) << Case.Name;
    }
}

TEST(BrakeControl, AbsFadeAndBrakeTorque)
{
    const FKorvathVehicleConfiguration C;
    struct FCase
    {
        const char* Name;
        double Vx, WheelSpeed, StartFactor, ExpectedFactor;
        bool bActive;
    };
    // At 10 m/s a locked wheel loses 20 per second, 1.0 to 0.972 in one step, but stops at 0.18. A
    // wheel turning at ground speed on the 0.435 m radius gains 8 per second, 0.5 to 0.5112. Slip
    // of 15 percent lies between the two and changes nothing. At 1.5 m/s the factor jumps back to
    // 1 at once.
    const FCase Cases[] = {
        {"locked wheel lowers the factor", 10.0, 0.0, 1.0, 1.0 - 20.0 * H, true},
        {"locked wheel reaches the floor", 10.0, 0.0, 0.18, 0.18, true},
        {"rolling wheel raises it", 10.0, 10.0 / 0.435, 0.5, 0.5 + 8.0 * H, true},
        {"band holds", 10.0, 0.85 * 10.0 / 0.435, 0.5, 0.5, true},
        {"too slow for abs", 1.5, 0.0, 0.3, 1.0, false},
    };
    for (const FCase& Case : Cases)
    {
        FKorvathVehicleState S;
        S.BrakePressure = 0.5;
        S.Wheels[0].AngularSpeed = Case.WheelSpeed;
        S.Wheels[0].AbsPressureFactor = Case.StartFactor;
        UpdateWheelBrake(H, C, S, 0, Case.Vx, 0.0);
        EXPECT_NEAR(S.Wheels[0].AbsPressureFactor, Case.ExpectedFactor, 1e-12) << Case.Name;
        EXPECT_EQ(S.Wheels[0].bAbsActive, Case.bActive) << Case.Name;
        // A front wheel gets half of the front share: 2 * 0.64 * 0.5 * 2600 = 1664, times the
        // factor just updated, so the first case gives about 1617.4.
        EXPECT_NEAR(S.Wheels[0].BrakeTorque, 2.0 * 0.64 * 0.5 * 2600.0 * Case.ExpectedFactor, 1e-9) << Case.Name;
    }

    FKorvathVehicleState Hot;
    Hot.BrakePressure = 1.0;
    Hot.Wheels[3].BrakeTemperature = 525.0;
    // The final argument of 1 adds 2200 to this rear wheel, and fade does not reduce that part: 2
    // * 0.36 * 2600 * 0.675 = 1263.6, plus 2200 gives 3463.6.
    UpdateWheelBrake(H, C, Hot, 3, 0.0, 1.0);
    EXPECT_NEAR(Hot.Wheels[3].BrakeFade, 0.675, 1e-12);
    EXPECT_NEAR(Hot.Wheels[3].BrakeTorque, 2.0 * 0.36 * 2600.0 * 0.675 + 2200.0, 1e-9);
}

TEST(BrakeControl, BrakeTemperatureStaysInItsRange)
{
    const FKorvathVehicleConfiguration C;
    FKorvathWheelState W;
    W.BrakeTemperature = C.AmbientC;
    W.BrakeTorque = 0.0;
    // With no torque the disc must not cool below ambient, and the huge torque over a full second
    // must stop exactly at 1200.
    UpdateBrakeTemperature(H, C, W, 0.0, 30.0);
    EXPECT_DOUBLE_EQ(W.BrakeTemperature, C.AmbientC);
    W.BrakeTorque = 1e9;
    UpdateBrakeTemperature(1.0, C, W, 100.0, 0.0);
    EXPECT_DOUBLE_EQ(W.BrakeTemperature, 1200.0);
}

// Stopped on a 5 degree slope with the brake at 0.5, then off the brake: the hold keeps the pressure for
// the hold time and releases it within 0.22 s after.
TEST(BrakeControl, HillStartHoldOnSlopeOnly)
{
    const FKorvathVehicleConfiguration C;
    for (const double Pitch : {0.0, 5.0 * Pi / 180.0})
    {
        FKorvathVehicleState S;
        FKorvathChassisState Chassis;
        StandOnSlope(S, Chassis, Pitch);
        FKorvathDriverInput In;
        In.Brake = 0.5;
        for (int Step = 0; Step < 1000; ++Step)
        {
            UpdateBrakeAssist(H, C, S, Chassis, In, 0.0, 1850.0);
        }
        const bool bSlope = Pitch > 0.0;
        EXPECT_NEAR(S.Grade, Pitch, 1e-4);
        EXPECT_EQ(S.bHillHoldArmed, bSlope) << Pitch;
        // On level ground the hold must not arm, so there is no release to follow.
        if (!bSlope)
        {
            continue;
        }
        const double Held = S.HillHoldPressure;
        EXPECT_NEAR(Held, 0.5, 1e-6);
        In.Brake = 0.0;
        double Time = 0.0;
        // The loop ends 0.01 s early so that summed rounding in Time and the step grid can't
        // decide whether the last check falls inside the hold.
        while (Time < C.HillHoldSeconds - 0.01)
        {
            UpdateBrakeAssist(H, C, S, Chassis, In, 0.0, 1850.0);
            Time += H;
            ASSERT_TRUE(S.bHillHoldActive) << Time;
            ASSERT_NEAR(S.BrakePressure, Held, 1e-6) << Time;
        }
        // The extra second is a bound for the loop: a hold that never disarms ends in a failed
        // check rather than a hang.
        while (S.bHillHoldArmed && Time < C.HillHoldSeconds + 1.0)
        {
            UpdateBrakeAssist(H, C, S, Chassis, In, 0.0, 1850.0);
            Time += H;
        }
        EXPECT_FALSE(S.bHillHoldArmed);
        // Two steps of slack cover a release that begins and ends between step boundaries.
        EXPECT_LE(Time, C.HillHoldSeconds + 0.22 + 2.0 * H);
        EXPECT_DOUBLE_EQ(S.HillHoldPressure, 0.0);
        EXPECT_LT(S.BrakePressure, 0.5);
    }
}

TEST(BrakeControl, HillDescentNeedsLowRange)
{
    for (const bool bLowRange : {false, true})
    {
        FKorvathVehicleConfiguration C;
        C.HillDescent = true;
        C.LowRange = bLowRange;
        FKorvathVehicleState S;
        FKorvathChassisState Chassis;
        // Nose down by 10 degrees with no pedal input, so brake pressure found afterwards can only
        // come from the descent assist. It is switched on in both passes and only the range
        // differs.
        StandOnSlope(S, Chassis, -10.0 * Pi / 180.0);
        S.Speed = 6.0;
        FKorvathDriverInput In;
        for (int Step = 0; Step < 500; ++Step)
        {
            UpdateBrakeAssist(H, C, S, Chassis, In, 0.0, 1850.0);
        }
        EXPECT_EQ(S.bHillDescentActive, bLowRange);
        if (bLowRange)
        {
            EXPECT_GT(S.AssistBrake, 0.0);
            EXPECT_GT(S.BrakePressure, 0.0);
        }
        else
        {
            EXPECT_DOUBLE_EQ(S.BrakePressure, 0.0);
        }
    }
}
