/*
 * Turns one frame of keys, pad and wheel channels into driver controls by layering.
 * ComputeDrivingControls first fills an input from keyboard and pad, then passes it through
 * MergeWheelPedalInput. Only afterwards does it apply the shift guard, the menu or background
 * override and the flight override, each of which may overwrite what came before, so their order
 * matters. BuildRcsFlightInput reads the same frame separately for the thrusters, sharing some
 * keys and the right trigger with driving. Nothing is kept between calls.
 */
#include "Drovane/Input/KorvathDrivingControls.h"

#include "Drovane/Input/KorvathInputShaping.h"
#include "Drovane/Input/KorvathWheelPedalMerge.h"
#include "Engine/Input/InputKeyNames.h"

#include <algorithm>

namespace
{
// Scales the byte to 0..1 first, because the profile's dead zone is a fraction of full travel. Raw
// 51 becomes 0.2, and a dead zone of 0.1 leaves 0.1 / 0.9, about 0.11, before the exponent.
double PadTrigger(std::uint8_t Raw, const FKorvathDrivingProfile& Profile, EKorvathTrigger Which)
{
    return ShapeTrigger(static_cast<double>(Raw) / 255.0, Profile, Which);
}

// +1, -1 or 0 from a pair of keys; the positive key wins.
double KeyAxis(const FKorvathControlFrame& Frame, std::string_view Positive, std::string_view Negative)
{
    if (Frame.IsHeld(Positive))
    {
        return 1.0;
    }
    return Frame.IsHeld(Negative) ? -1.0 : 0.0;
}
} // namespace

std::uint16_t GetRcsModeButton(std::int32_t ModeButton)
{
    return ModeButton == 1 ? FGamepadButtons::LeftThumb : FGamepadButtons::X;
}

// With the kit fitted this returns whichever of X and LeftThumb GetRcsModeButton does not. Without
// the kit it is X whatever the mode.
std::uint16_t GetClutchButton(bool bRcsInstalled, std::int32_t ModeButton)
{
    return !bRcsInstalled || ModeButton == 1 ? FGamepadButtons::X : FGamepadButtons::LeftThumb;
}

FKorvathDrivingControls ComputeDrivingControls(const FKorvathControlFrame& Frame, const FKorvathDrivingContext& Context)
{
    const FKorvathVehicleConfiguration& Configuration = Context.Configuration;
    const FKorvathDrivingProfile& Profile = Context.Profile;
    const bool bPad = Frame.Pad.has_value();

    FKorvathDriverInput Input;
    // Default ratio, kept unless the wheel turns out to drive, in which case it is recomputed
    // after the merge.
    Input.SteeringRatio = 13.2;
    const double PadThrottle = bPad ? PadTrigger(Frame.Pad->RightTrigger, Profile, EKorvathTrigger::Throttle) : 0.0;
    const double PadBrake = bPad ? PadTrigger(Frame.Pad->LeftTrigger, Profile, EKorvathTrigger::Brake) : 0.0;
    // Taking the larger lets key and trigger work together: a held key means full travel, and
    // releasing it falls back to the trigger.
    Input.Throttle = std::max(Frame.IsHeld("W") ? 1.0 : 0.0, PadThrottle);
    Input.Brake = std::max(Frame.IsHeld("S") ? 1.0 : 0.0, PadBrake);
    const double KeySteering = KeyAxis(Frame, "D", "A");
    // A steering key overrides the stick and skips its dead zone and exponent; the stick is read
    // only while neither key is held.
    if (KeySteering != 0.0)
    {
        Input.Steering = KeySteering;
    }
    else if (bPad)
    {
        Input.Steering = ShapeSteering(ApplyStickDeadZone(Frame.Pad->ThumbLX, Configuration.DeadZone),
                                       Configuration.GamepadSteeringExponent);
    }
    Input.Handbrake = Frame.IsHeld("SpaceBar") || Frame.IsPadHeld(FGamepadButtons::A) ? 1.0 : 0.0;

    if (Context.bAnalogClutch && bPad)
    {
        // Only the positive half of the axis opens the clutch; the outer max turns negative
        // deflection into 0, so engagement stays at 1. A shaped deflection of 0.4 gives 0.6. In
        // this mode the clutch key and button are not read.
        Input.ClutchEngagement = 1.0 - std::max(ApplyStickDeadZone(Frame.Pad->ThumbRY, Configuration.DeadZone), 0.0);
    }
    else
    {
        const bool bClutchHeld =
            Frame.IsHeld("LeftShift") || Frame.IsPadHeld(GetClutchButton(Context.bRcsInstalled, Context.RcsModeButton));
        Input.ClutchEngagement = bClutchHeld ? 0.0 : 1.0;
    }

    // A downshift wins when both directions are pressed in the same frame.
    if (Frame.WasPressed("Q") || Frame.WasPressed("Gamepad_LeftShoulder"))
    {
        Input.GearRequest = -1;
    }
    else if (Frame.WasPressed("E") || Frame.WasPressed("Gamepad_RightShoulder"))
    {
        Input.GearRequest = 1;
    }
    Input.bStartEngine = Frame.WasPressed("I") || Frame.WasPressed("Gamepad_DPad_Up");

    FKorvathDrivingControls Result;
    // The merge must come before the shift guard, so that the guard judges the clutch and gear
    // request actually in force, including those from pedals and wheel buttons.
    const FKorvathWheelMergeResult Merged =
        MergeWheelPedalInput(Input, Profile, Context.Channels, Context.bInteractive);
    Result.Input = Merged.Input;
    Result.bWheelInUse = Merged.bWheelInUse;
    Result.bWheelInvalid = Merged.bWheelInvalid;
    if (Result.bWheelInUse)
    {
        // Half the wheel's rotation is matched to the steering angle on one side: 900 degrees of
        // wheel and 30 degrees of steering give 900 / 60 = 15.
        Result.Input.SteeringRatio = Profile.WheelDegrees / (2.0 * Configuration.SteeringDegrees);
    }

    FKorvathDriverInput& Out = Result.Input;
    // Applies only when neither the automatic nor the assisted clutch is on. A pedal pressed to
    // 0.9 leaves engagement 0.1 and the shift passes; at 0.8 engagement is 0.2 and the request is
    // dropped.
    if (Out.GearRequest != 0 && !Configuration.Automatic && !Configuration.AssistedClutch &&
        Out.ClutchEngagement >= 0.15)
    {
        Result.bShiftRefused = true;
        Out.GearRequest = 0;
    }

    // In the background the merge has already returned neutral controls, so for an interactive
    // window it is this block that holds the vehicle on the brake while the menu is open.
    if (Context.bMenuOpen || !Context.bInteractive)
    {
        Out.Throttle = 0.0;
        Out.Brake = 1.0;
        Out.Steering = 0.0;
        Out.ClutchEngagement = 0.0;
        Out.GearRequest = 0;
    }
    // The second test adds the case of a latched toggle before flight has begun. Brake is left
    // alone here, so the pedal still works and the menu's full brake survives.
    if (Context.Flight.Flying || Context.Flight.ToggleLatched != Context.Flight.Flying)
    {
        Out.Throttle = 0.0;
        Out.Steering = 0.0;
        Out.ClutchEngagement = 0.0;
        Out.GearRequest = 0;
        // The space bar no longer counts as handbrake here, because BuildRcsFlightInput uses it as
        // thrust before take-off.
        Out.Handbrake = Frame.IsPadHeld(FGamepadButtons::A) ? 1.0 : 0.0;
    }
    return Result;
}

FKorvathRcsFlightInput BuildRcsFlightInput(const FKorvathControlFrame& Frame, const FKorvathDrivingContext& Context,
                                           double KeyboardThrust, bool bFlying)
{
    FKorvathRcsFlightInput Input;
    // Presses are looked up by key name while the binding is a button bit, hence the conversion.
    // Using the press rather than the hold makes one push request one toggle.
    Input.ToggleRequested =
        Frame.WasPressed("G") || Frame.WasPressed(KeyNameFromGamepadButton(GetRcsModeButton(Context.RcsModeButton)));
    Input.Left = Frame.IsHeld("Left") || Frame.IsPadHeld(FGamepadButtons::DPadLeft);
    Input.Right = Frame.IsHeld("Right") || Frame.IsPadHeld(FGamepadButtons::DPadRight);
    Input.AllowReserve = Frame.IsHeld("V") || Frame.IsPadHeld(FGamepadButtons::RightShoulder);
    // A connected pad takes over thrust, roll and pitch completely; KeyboardThrust and the W, A,
    // S, D keys then have no effect on flight. The sticks skip the steering exponent.
    if (Frame.Pad.has_value())
    {
        Input.Trigger = PadTrigger(Frame.Pad->RightTrigger, Context.Profile, EKorvathTrigger::Throttle);
        Input.Roll = ApplyStickDeadZone(Frame.Pad->ThumbLX, Context.Configuration.DeadZone);
        Input.Pitch = ApplyStickDeadZone(Frame.Pad->ThumbLY, Context.Configuration.DeadZone);
    }
    else
    {
        // On the ground a held space bar gives a fixed 0.1 in place of the collective level; once
        // flying, KeyboardThrust alone decides.
        Input.Trigger = !bFlying && Frame.IsHeld("SpaceBar") ? 0.1 : KeyboardThrust;
        Input.Roll = KeyAxis(Frame, "D", "A");
        Input.Pitch = KeyAxis(Frame, "W", "S");
    }
    return Input;
}
