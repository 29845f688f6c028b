/*
 * Drives ComputeForceFeedback with hand-built wheel states and compares the wheel command and the
 * two rumble levels with figures worked out by hand. LoadedState and WheelProfile give the shared
 * baseline, and the tests change just the fields their cases are about. The first argument carries
 * the previous command into the call and the new one back out, so several tests check it beside
 * the returned output. The pad is expected to rumble only while the wheel is out of use, which is
 * why that flag differs between calls.
 */
#include "Drovane/Input/KorvathForceFeedback.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// All four wheels on the ground with 4000 N each, no slip; the front side forces push the wheel to full lock.
FKorvathVehicleState LoadedState()
{
    FKorvathVehicleState State;
    for (FKorvathWheelState& Wheel : State.Wheels)
    {
        Wheel.bInContact = true;
        Wheel.Load = 4000.0;
    }
    // The two front forces add up to -12000 and the target negates the sum: 12000 x 0.00875 / 13.2
    // is about 7.95, far beyond 1, so the clamp settles the target and the slew limit alone shapes
    // the expected commands.
    State.Wheels[0].LateralForce = -6000.0;
    State.Wheels[1].LateralForce = -6000.0;
    State.SteeringRatio = 13.2;
    return State;
}

FKorvathDrivingProfile WheelProfile()
{
    FKorvathDrivingProfile Profile;
    Profile.FfbEnabled = true;
    Profile.FfbGain = 1.0;
    // In command units per second: a 0.016 s frame may change the command by 2.0 x 0.016 = 0.032.
    Profile.FfbSlew = 2.0;
    Profile.RumbleEnabled = true;
    Profile.RumbleGain = 0.5;
    return Profile;
}
} // namespace

TEST(KorvathForceFeedback, WheelCommandIsSlewLimitedPerFrameAndResetOnBadFrames)
{
    const FKorvathVehicleState State = LoadedState();
    const FKorvathDrivingProfile Profile = WheelProfile();
    // Target: clamp(-(-12000 x 0.00875 / 13.2), -1, 1) = +1 (x gain 1).
    struct FCase
    {
        const char* Name;
        double StartCommand;
        double DeltaSeconds;
        bool bActive;
        double ExpectedCommand;
    };
    const FCase Cases[] = {
        {"a 16 ms frame moves by at most 0.032", 0.0, 0.016, true, 0.032},
        {"from 0.5 the same frame reaches 0.532", 0.5, 0.016, true, 0.532},
        {"a long frame resets the command", 0.5, 0.3, true, 0.0},
        {"a zero frame resets the command", 0.5, 0.0, true, 0.0},
        {"a NaN frame resets the command", 0.5, std::nan(""), true, 0.0},
        {"inactive output resets the command", 0.5, 0.016, false, 0.0},
    };
    for (const FCase& Case : Cases)
    {
        // A fresh copy for each case, because the call overwrites it. A reset has to clear this
        // carried value too, or the next frame would slew on from the old command.
        double Last = Case.StartCommand;
        const FKorvathForceFeedbackOutput Output =
            ComputeForceFeedback(Last, Case.DeltaSeconds, Profile, State, Case.bActive, true, true, 0.0);
        EXPECT_NEAR(Output.FfbCommand, Case.ExpectedCommand, 1e-12) << Case.Name;
        EXPECT_NEAR(Last, Case.ExpectedCommand, 1e-12) << Case.Name;
    }
}

TEST(KorvathForceFeedback, WheelCommandDropsAtOnceWithoutFrontLoadAndInvertFlipsOnlyTheWheel)
{
    const FKorvathDrivingProfile Profile = WheelProfile();
    FKorvathVehicleState Airborne = LoadedState();
    for (FKorvathWheelState& Wheel : Airborne.Wheels)
    {
        Wheel.bInContact = false;
    }
    // The slew limit alone would allow a fall to 0.7 - 0.032 = 0.668, so an exact zero shows that
    // losing contact bypasses it. Load and side forces are still set; only the contact flags
    // differ from the loaded state.
    double Last = 0.7;
    FKorvathForceFeedbackOutput Output = ComputeForceFeedback(Last, 0.016, Profile, Airborne, true, true, true, 0.0);
    EXPECT_EQ(Output.FfbCommand, 0.0);
    EXPECT_EQ(Last, 0.0);

    FKorvathDrivingProfile Inverted = Profile;
    Inverted.FfbInvert = true;
    FKorvathVehicleState Slipping = LoadedState();
    // One slipping wheel gives an energy of 0.2 x 0.3 = 0.06, enough for a low rumble level above
    // zero. Without it the plain and inverted pad outputs could match merely by both being silent.
    Slipping.Wheels[3].SlipRatio = 0.3;
    double PlainLast = 0.0;
    double InvertedLast = 0.0;
    const FKorvathForceFeedbackOutput Plain =
        ComputeForceFeedback(PlainLast, 0.016, Profile, Slipping, true, true, true, 0.0);
    const FKorvathForceFeedbackOutput Flipped =
        ComputeForceFeedback(InvertedLast, 0.016, Inverted, Slipping, true, true, true, 0.0);
    EXPECT_NEAR(Plain.FfbCommand, 0.032, 1e-12);
    EXPECT_NEAR(Flipped.FfbCommand, -0.032, 1e-12);

    // With the wheel out of use the pad rumbles, and inverting the wheel leaves the rumble as it was.
    double Unused = 0.0;
    const FKorvathForceFeedbackOutput PadPlain =
        ComputeForceFeedback(Unused, 0.016, Profile, Slipping, true, false, true, 0.0);
    const FKorvathForceFeedbackOutput PadInverted =
        ComputeForceFeedback(Unused, 0.016, Inverted, Slipping, true, false, true, 0.0);
    EXPECT_GT(PadPlain.RumbleLow, 0.0);
    EXPECT_EQ(PadPlain.RumbleLow, PadInverted.RumbleLow);
    EXPECT_EQ(PadPlain.RumbleHigh, PadInverted.RumbleHigh);
}

TEST(KorvathForceFeedback, RumbleLevelsFollowBumpsSlipAndAbs)
{
    FKorvathDrivingProfile Profile = WheelProfile();
    struct FCase
    {
        const char* Name;
        double SlipRatio;
        double CompressionRate;
        bool bAbs;
        bool bWheelInUse;
        bool bRumbleEnabled;
        double ExpectedLow;
        double ExpectedHigh;
    };
    // Slip energy per wheel: |slip| x 4000 x 5e-5 = 0.2 x slip; four wheels.
    const FCase Cases[] = {
        {"ABS on all four, no slip: high is gain x 0.55", 0.0, 0.0, true, false, true, 0.0, 0.5 * 0.55},
        {"bumps only: low is gain x 0.08 x sum", 0.0, 0.5, false, false, true, 0.5 * 0.08 * 2.0, 0.0},
        {"heavy slip saturates both", 3.0, 0.0, true, false, true, 0.5 * 0.75, 0.5 * 0.85},
        {"a wheel in use silences the pad", 3.0, 0.5, true, true, true, 0.0, 0.0},
        {"rumble switched off", 3.0, 0.5, true, false, false, 0.0, 0.0},
    };
    for (const FCase& Case : Cases)
    {
        FKorvathVehicleState State = LoadedState();
        for (FKorvathWheelState& Wheel : State.Wheels)
        {
            // At a ratio of 3.0 the four wheels add up to 4 x 0.2 x 3.0 = 2.4, so the saturated
            // case expects the caps of 0.75 and 0.85, each times the gain of 0.5.
            Wheel.SlipRatio = Case.SlipRatio;
            // The bump term sums the rate over the wheels: 4 x 0.5 = 2.0, and 2.0 x 0.08 x 0.5
            // gives a low level of 0.08.
            Wheel.CompressionRate = Case.CompressionRate;
            Wheel.bAbsActive = Case.bAbs;
        }
        // The profile outlives the iteration, so the switch is written for every case.
        Profile.RumbleEnabled = Case.bRumbleEnabled;
        double Last = 0.0;
        const FKorvathForceFeedbackOutput Output =
            ComputeForceFeedback(Last, 0.016, Profile, State, true, Case.bWheelInUse, false, 0.0);
        EXPECT_NEAR(Output.RumbleLow, Case.ExpectedLow, 1e-12) << Case.Name;
        EXPECT_NEAR(Output.RumbleHigh, Case.ExpectedHigh, 1e-12) << Case.Name;
    }
}

TEST(KorvathForceFeedback, NonFiniteStateGivesNoOutput)
{
    FKorvathVehicleState State = LoadedState();
    // A single bad value on a wheel that has no part in the front side forces must still silence
    // both rumble levels and clear the carried command from 0.4.
    State.Wheels[2].SlipRatio = std::nan("");
    double Last = 0.4;
    const FKorvathForceFeedbackOutput Output =
        ComputeForceFeedback(Last, 0.016, WheelProfile(), State, true, false, false, 0.0);
    EXPECT_EQ(Output.RumbleLow, 0.0);
    EXPECT_EQ(Output.RumbleHigh, 0.0);
    EXPECT_EQ(Last, 0.0);
}
