/*
 * Decides whether the wheel set takes over a frame's controls. The checks run in a fixed order:
 * inactive window, wheel disabled, then usability of the needed channels, and each returns early
 * with its own result. Only when all pass are calibrated channel values written over the copied
 * pad input, so fields the wheel does not supply, such as handbrake and engine start, come through
 * unchanged.
 */
#include "Drovane/Input/KorvathWheelPedalMerge.h"

#include "Drovane/Input/KorvathAxisCalibration.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int SteeringChannel = 0;
constexpr int ThrottleChannel = 1;
constexpr int BrakeChannel = 2;
constexpr int ClutchChannel = 3;

// Must hold before MapChannel is used on a channel: the reading is valid and finite, and the axis
// is calibrated.
bool IsChannelUsable(const FKorvathDrivingProfile& Profile, const FKorvathDeviceChannels& Channels, int Channel)
{
    return Channels.Valid[Channel] && std::isfinite(Channels.Values[Channel]) &&
           IsAxisCalibrated(Profile.Axes[Channel], Channel == SteeringChannel);
}

double MapChannel(const FKorvathDrivingProfile& Profile, const FKorvathDeviceChannels& Channels, int Channel)
{
    return MapCalibratedAxis(Channels.Values[Channel], Profile.Axes[Channel], Channel == SteeringChannel);
}
} // namespace

FKorvathDriverInput MakeNeutralDriverInput()
{
    FKorvathDriverInput Neutral;
    Neutral.Throttle = 0.0;
    Neutral.Brake = 1.0;
    Neutral.Steering = 0.0;
    Neutral.ClutchEngagement = 0.0;
    Neutral.Handbrake = 0.0;
    Neutral.GearRequest = 0;
    Neutral.bStartEngine = false;
    Neutral.SteeringRatio = 13.2;
    return Neutral;
}

FKorvathWheelMergeResult MergeWheelPedalInput(const FKorvathDriverInput& PadInput,
                                              const FKorvathDrivingProfile& Profile,
                                              const FKorvathDeviceChannels& Channels, bool bActive)
{
    FKorvathWheelMergeResult Result;
    Result.Input = PadInput;
    if (!bActive)
    {
        Result.Input = MakeNeutralDriverInput();
        return Result;
    }
    if (!Profile.WheelEnabled)
    {
        return Result;
    }
    // One bad channel rejects the whole set, so wheel and pad are not mixed by accident. The
    // clutch counts only if the profile uses it, which lets a two-pedal set qualify.
    const bool bUsable = IsChannelUsable(Profile, Channels, SteeringChannel) &&
                         IsChannelUsable(Profile, Channels, ThrottleChannel) &&
                         IsChannelUsable(Profile, Channels, BrakeChannel) &&
                         (!Profile.UseClutch || IsChannelUsable(Profile, Channels, ClutchChannel));
    if (!bUsable)
    {
        Result.Input = MakeNeutralDriverInput();
        Result.bWheelInvalid = true;
        return Result;
    }
    Result.bWheelInUse = true;
    FKorvathDriverInput& Input = Result.Input;
    Input.bWheelDeviceSteering = true;
    Input.Steering = MapChannel(Profile, Channels, SteeringChannel);
    Input.Throttle = MapChannel(Profile, Channels, ThrottleChannel);
    // Steering and throttle are replaced, but the stronger brake wins, so the keyboard or pad can
    // still stop the vehicle.
    Input.Brake = std::max(PadInput.Brake, MapChannel(Profile, Channels, BrakeChannel));
    if (Profile.UseClutch)
    {
        // Pedal travel is the inverse of engagement: pressed to 0.25, the clutch is 0.75 engaged.
        // Without UseClutch the pad's or keyboard's clutch stays in force.
        Input.ClutchEngagement = 1.0 - MapChannel(Profile, Channels, ClutchChannel);
    }
    // Both buttons in one frame cancel out, and then, as with neither, the request already in
    // PadInput stands.
    if (Channels.ShiftUpPressed != Channels.ShiftDownPressed)
    {
        Input.GearRequest = Channels.ShiftUpPressed ? 1 : -1;
    }
    return Result;
}
