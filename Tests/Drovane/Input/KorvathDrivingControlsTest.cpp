/*
 * Checks how keys, gamepad, wheel readings and flight state combine into the controls of one
 * frame, and how a raw axis reading maps to a control value. A frame holds keys and pad, and a
 * context holds profile, configuration, wheel channels and modes; ComputeDrivingControls and
 * BuildRcsFlightInput turn the two into results. No device or manager takes part: wheel readings
 * are put straight into the context. The mapping tests at the end cover the calibration rules that
 * the wheel cases depend on.
 */
#include "Drovane/Input/KorvathDrivingControls.h"
#include "Drovane/Input/KorvathAxisCalibration.h"
#include "Drovane/Input/KorvathWheelPedalMerge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
FKorvathAxisProfile CalibratedAxis(double Minimum, double Center, double Maximum)
{
    FKorvathAxisProfile Axis;
    Axis.device = "wheel";
    Axis.calibrationMask = 7;
    Axis.minimum = Minimum;
    Axis.center = Center;
    Axis.maximum = Maximum;
    // Without a dead zone the mapping is linear, so expected values can be worked out from the
    // ends alone.
    Axis.deadZone = 0.0;
    return Axis;
}

// A wheel with every channel calibrated over 0..1000 (steering centred at 500) reading: steering 750 (half right),
// throttle 400, brake 200, clutch 0.
void AttachWheel(FKorvathDrivingContext& Context)
{
    Context.Profile.WheelEnabled = true;
    for (FKorvathAxisProfile& Axis : Context.Profile.Axes)
    {
        Axis = CalibratedAxis(0.0, 500.0, 1000.0);
    }
    // Steering is (750 - 500) / 500 = 0.5. Pedals ignore the centre and run from end to end, so
    // throttle is 400 / 1000 = 0.4 and brake 0.2. Clutch 0 is a released pedal and comes out as
    // engagement 1.
    const double Readings[4] = {750.0, 400.0, 200.0, 0.0};
    for (int Channel = 0; Channel < 4; ++Channel)
    {
        Context.Channels.Values[Channel] = Readings[Channel];
        Context.Channels.Valid[Channel] = true;
    }
}

FGamepadState PadWith(std::uint8_t RightTrigger, std::int16_t LeftX)
{
    FGamepadState Pad;
    Pad.bConnected = true;
    Pad.RightTrigger = RightTrigger;
    Pad.ThumbLX = LeftX;
    return Pad;
}
} // namespace

TEST(KorvathDrivingControls, BindingsGiveThePublishedControls)
{
    struct FCase
    {
        std::string Name;
        std::function<void(FKorvathControlFrame&, FKorvathDrivingContext&)> Set;
        double Throttle;
        double Brake;
        double Steering;
        // This is engagement, not pedal travel: 1 is a closed clutch, 0 a fully pressed one.
        double Clutch;
        std::int32_t Gear;
        bool bRefused;
        bool bWheelInUse;
        bool bWheelInvalid;
    };
    // For the stick at -16384 the size is about 0.5; taking off the dead zone 0.045 and dividing
    // by 0.955 gives about 0.476, and the power 1.35 makes it about 0.368, to the left.
    const std::vector<FCase> Cases = {
        {"W with the trigger half pressed is full throttle",
         [](FKorvathControlFrame& Frame, FKorvathDrivingContext&)
         {
             // The trigger alone would give 128 / 255, about 0.5. The held key counts as a full
             // press and wins.
             Frame.Held.insert("W");
             Frame.Pad = PadWith(128, 0);
         },
         1.0, 0.0, 0.0, 1.0, 0, false, false, false},
        {"the trigger alone gives its shaped value",
         [](FKorvathControlFrame& Frame, FKorvathDrivingContext&) { Frame.Pad = PadWith(128, 0); }, 128.0 / 255.0, 0.0,
         0.0, 1.0, 0, false, false, false},
        {"D beats the stick held left",
         [](FKorvathControlFrame& Frame, FKorvathDrivingContext&)
         {
             Frame.Held.insert("D");
             Frame.Pad = PadWith(0, -32768);
         },
         0.0, 0.0, 1.0, 1.0, 0, false, false, false},
        {"the stick alone steers with the dead zone and curve",
         [](FKorvathControlFrame& Frame, FKorvathDrivingContext&) { Frame.Pad = PadWith(0, -16384); }, 0.0, 0.0,
         -std::pow((16384.0 / 32767.0 - 0.045) / 0.955, 1.35), 1.0, 0, false, false, false},
        {"E and Q in one frame shift down",
         [](FKorvathControlFrame& Frame, FKorvathDrivingContext&)
         {
             // Opposite requests do not cancel: Q decides and the result is -1.
             Frame.Pressed.insert("E");
             Frame.Pressed.insert("Q");
         },
         0.0, 0.0, 0.0, 1.0, -1, false, false, false},
        {"a manual gearbox refuses a shift with the clutch engaged",
         [](FKorvathControlFrame& Frame, FKorvathDrivingContext& Context)
         {
             // With both the automatic gearbox and the assisted clutch off, a shift needs the
             // clutch pressed. It is still at 1 here, so the request stays 0 and the refusal is
             // reported.
             Context.Configuration.Automatic = false;
             Context.Configuration.AssistedClutch = false;
             Frame.Pressed.insert("E");
         },
         0.0, 0.0, 0.0, 1.0, 0, true, false, false},
        {"a manual gearbox shifts with the clutch pressed",
         [](FKorvathControlFrame& Frame, FKorvathDrivingContext& Context)
         {
             Context.Configuration.Automatic = false;
             Context.Configuration.AssistedClutch = false;
             Frame.Pressed.insert("E");
             // The held key brings engagement to 0 in the same frame as the shift, which is enough
             // for the gear request to pass.
             Frame.Held.insert("LeftShift");
         },
         0.0, 0.0, 0.0, 0.0, 1, false, false, false},
        {"a background window brakes and ignores the keys and the wheel",
         [](FKorvathControlFrame& Frame, FKorvathDrivingContext& Context)
         {
             // The wheel is calibrated and valid, yet it is reported neither as in use nor as
             // invalid, because the lost focus is what decides.
             Context.bInteractive = false;
             AttachWheel(Context);
             Frame.Held.insert("W");
             Frame.Pressed.insert("E");
         },
         0.0, 1.0, 0.0, 0.0, 0, false, false, false},
        {"the open menu brakes",
         [](FKorvathControlFrame& Frame, FKorvathDrivingContext& Context)
         {
             Context.bMenuOpen = true;
             Frame.Held.insert("W");
         },
         0.0, 1.0, 0.0, 0.0, 0, false, false, false},
        {"a wheel with an uncalibrated pedal gives neutral controls",
         [](FKorvathControlFrame& Frame, FKorvathDrivingContext& Context)
         {
             AttachWheel(Context);
             // Mask 1 marks only one end as set. One such pedal rules out the whole wheel, and the
             // result is full brake with an open clutch instead of a return to the held W key.
             Context.Profile.Axes[2].calibrationMask = 1;
             Frame.Held.insert("W");
         },
         0.0, 1.0, 0.0, 0.0, 0, false, false, true},
        {"a calibrated wheel replaces the pad throttle but the pad still brakes",
         [](FKorvathControlFrame& Frame, FKorvathDrivingContext& Context)
         {
             AttachWheel(Context);
             // W would give 1.0, but the throttle comes from the pedal at 0.4. Braking differs: S
             // gives 1.0 against the pedal's 0.2, and 1.0 comes out.
             Frame.Held.insert("W");
             Frame.Held.insert("S");
         },
         0.4, 1.0, 0.5, 1.0, 0, false, true, false},
        {"the wheel's shift buttons request a gear",
         [](FKorvathControlFrame&, FKorvathDrivingContext& Context)
         {
             AttachWheel(Context);
             Context.Channels.ShiftUpPressed = true;
         },
         0.4, 0.2, 0.5, 1.0, 1, false, true, false},
        {"flying cuts the drive and the gear request",
         [](FKorvathControlFrame& Frame, FKorvathDrivingContext& Context)
         {
             // Unlike the open menu, flight leaves the brake at 0. The steering key and the shift
             // are dropped too, and the clutch is open.
             Context.Flight.Flying = true;
             Frame.Held.insert("W");
             Frame.Held.insert("D");
             Frame.Pressed.insert("E");
         },
         0.0, 0.0, 0.0, 0.0, 0, false, false, false},
    };
    for (const FCase& Case : Cases)
    {
        FKorvathControlFrame Frame;
        FKorvathDrivingContext Context;
        // These make the trigger linear, so half press is exactly 128 / 255. They are set before
        // the case runs, so a case could still override them.
        Context.Profile.TriggerDeadZone = 0.0;
        Context.Profile.ThrottleExponent = 1.0;
        Case.Set(Frame, Context);
        const FKorvathDrivingControls Controls = ComputeDrivingControls(Frame, Context);
        EXPECT_NEAR(Controls.Input.Throttle, Case.Throttle, 1e-9) << Case.Name;
        EXPECT_NEAR(Controls.Input.Brake, Case.Brake, 1e-9) << Case.Name;
        EXPECT_NEAR(Controls.Input.Steering, Case.Steering, 1e-9) << Case.Name;
        EXPECT_NEAR(Controls.Input.ClutchEngagement, Case.Clutch, 1e-9) << Case.Name;
        EXPECT_EQ(Controls.Input.GearRequest, Case.Gear) << Case.Name;
        EXPECT_EQ(Controls.bShiftRefused, Case.bRefused) << Case.Name;
        EXPECT_EQ(Controls.bWheelInUse, Case.bWheelInUse) << Case.Name;
        EXPECT_EQ(Controls.bWheelInvalid, Case.bWheelInvalid) << Case.Name;
        // Steering counts as coming from the device exactly when the wheel is in use, so one
        // expected column serves both.
        EXPECT_EQ(Controls.Input.bWheelDeviceSteering, Case.bWheelInUse) << Case.Name;
    }
}

TEST(KorvathDrivingControls, WheelInUseSetsTheDeviceSteeringRatio)
{
    FKorvathControlFrame Frame;
    FKorvathDrivingContext Context;
    AttachWheel(Context);
    Context.Profile.WheelDegrees = 900.0;
    Context.Configuration.SteeringDegrees = 30.0;
    // 900 degrees is 450 to each side, and 450 / 30 gives 15. With the wheel switched off below,
    // the ratio is 13.2 although both angles are still set.
    EXPECT_DOUBLE_EQ(ComputeDrivingControls(Frame, Context).Input.SteeringRatio, 15.0);
    Context.Profile.WheelEnabled = false;
    EXPECT_DOUBLE_EQ(ComputeDrivingControls(Frame, Context).Input.SteeringRatio, 13.2);
}

TEST(KorvathDrivingControls, FlightButtonAndClutchButtonNeverCoincide)
{
    struct FCase
    {
        const char* Name;
        bool bInstalled;
        std::int32_t ModeButton;
        std::uint16_t Flight;
        std::uint16_t Clutch;
    };
    // The mode button picks one of two pad buttons for flight and the clutch takes the other.
    // Without a kit nothing competes for X, so the clutch has it even with mode button 0, and the
    // flight button is not checked.
    const FCase Cases[] = {
        {"mode button 1", true, 1, FGamepadButtons::LeftThumb, FGamepadButtons::X},
        {"mode button 0", true, 0, FGamepadButtons::X, FGamepadButtons::LeftThumb},
        {"no kit fitted", false, 0, FGamepadButtons::X, FGamepadButtons::X},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(GetClutchButton(Case.bInstalled, Case.ModeButton), Case.Clutch) << Case.Name;
        if (Case.bInstalled)
        {
            EXPECT_EQ(GetRcsModeButton(Case.ModeButton), Case.Flight) << Case.Name;
        }
    }

    // With mode button 1 the left-stick press toggles flight and the left face button works the clutch.
    FKorvathDrivingContext Context;
    Context.bRcsInstalled = true;
    Context.RcsModeButton = 1;
    FKorvathControlFrame Frame;
    Frame.Pad = PadWith(0, 0);
    // The clutch is read from the pad's button mask, while the flight toggle arrives as a named
    // press of this frame, so the two must be set in different places.
    Frame.Pad->Buttons = FGamepadButtons::X;
    Frame.Pressed.insert("Gamepad_LeftThumbstick");
    EXPECT_TRUE(BuildRcsFlightInput(Frame, Context, 0.0, false).ToggleRequested);
    EXPECT_EQ(ComputeDrivingControls(Frame, Context).Input.ClutchEngagement, 0.0);
}

TEST(KorvathDrivingControls, KeyboardFlightInputUsesTheKeyboardCollective)
{
    FKorvathDrivingContext Context;
    FKorvathControlFrame Frame;
    Frame.Held = {"SpaceBar", "A", "W", "Left"};
    // With the last argument false, the held space bar gives a trigger of 0.1 although the
    // collective passed in is 0. With it true, the same keys return the collective unchanged,
    // 0.45.
    const FKorvathRcsFlightInput Grounded = BuildRcsFlightInput(Frame, Context, 0.0, false);
    EXPECT_EQ(Grounded.Trigger, 0.1);
    EXPECT_EQ(Grounded.Roll, -1.0);
    EXPECT_EQ(Grounded.Pitch, 1.0);
    EXPECT_TRUE(Grounded.Left);
    EXPECT_EQ(BuildRcsFlightInput(Frame, Context, 0.45, true).Trigger, 0.45);
}

TEST(KorvathAxisCalibration, MappingHonoursEndsOrderInversionAndDeadZone)
{
    struct FCase
    {
        const char* Name;
        FKorvathAxisProfile Axis;
        double Reading;
        bool bBipolar;
        double Expected;
    };
    // Each half is measured from the centre towards its own end: (250 - 500) / (0 - 500) = 0.5.
    // The order of the ends thus sets the direction without an invert flag.
    FKorvathAxisProfile Reversed = CalibratedAxis(1000.0, 500.0, 0.0);
    FKorvathAxisProfile Inverted = CalibratedAxis(0.0, 500.0, 1000.0);
    // Inversion depends on the kind of axis: steering changes sign, 0.5 to -0.5, while a pedal is
    // mirrored, 0.25 to 0.75.
    Inverted.invert = true;
    FKorvathAxisProfile Dead = CalibratedAxis(0.0, 500.0, 1000.0);
    Dead.deadZone = 0.5; // held to 0.3
    // A reading of -400 would give -1.8 and is held to -1. With the dead zone, 650 is 0.65 of the
    // way and becomes 0.35 / 0.7 = 0.5. Ends only 80 apart and a NaN reading both give 0.
    const FCase Cases[] = {
        {"steering half right", CalibratedAxis(0.0, 500.0, 1000.0), 750.0, true, 0.5},
        {"steering beyond the end saturates", CalibratedAxis(0.0, 500.0, 1000.0), -400.0, true, -1.0},
        {"ends in reverse order: towards the maximum is positive", Reversed, 250.0, true, 0.5},
        {"inverted steering", Inverted, 750.0, true, -0.5},
        {"inverted pedal", Inverted, 250.0, false, 0.75},
        {"dead zone held to 0.3", Dead, 650.0, false, (0.65 - 0.3) / 0.7},
        {"ends too close", CalibratedAxis(0.0, 40.0, 80.0), 60.0, false, 0.0},
        {"NaN reading", CalibratedAxis(0.0, 500.0, 1000.0), std::nan(""), false, 0.0},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_NEAR(MapCalibratedAxis(Case.Reading, Case.Axis, Case.bBipolar), Case.Expected, 1e-12) << Case.Name;
    }
    FKorvathAxisProfile PedalOnly = CalibratedAxis(0.0, 0.0, 1000.0);
    // Without the bit of value 2 the axis still works as a pedal, which needs just its two ends,
    // but not as steering.
    PedalOnly.calibrationMask = 5;
    EXPECT_TRUE(IsAxisCalibrated(PedalOnly, false));
    EXPECT_FALSE(IsAxisCalibrated(PedalOnly, true));
}
