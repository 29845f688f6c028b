// The driving-device profile (the content of DrivingDevices.json): which device axis carries each driving
// channel, its calibration, and the wheel's force feedback, the gamepad's rumble and its trigger curves.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// One driving channel; field names are its JSON keys.
struct FKorvathAxisProfile
{
    std::string device;          // UTF-8 id of the device carrying the channel; empty means none
    int32_t axis = 0;            // [0, 7]: 0 X, 1 Y, 2 Z, 3 Rx, 4 Ry, 5 Rz, 6 slider 0, 7 slider 1
    int32_t calibrationMask = 0; // [0, 7]: bit 0 minimum, bit 1 centre, bit 2 maximum recorded
    double minimum = -32768.0;   // raw units, [-32768, 32767]: at the left end or with the pedal released
    double center = 0.0;         // raw units, [-32768, 32767]: with the wheel centred
    double maximum = 32767.0;    // raw units, [-32768, 32767]: at the right end or with the pedal fully pressed
    double deadZone = 0.02;      // fraction, [0, 0.3], of the normalised travel that gives no output
    bool invert = false;

    bool operator==(const FKorvathAxisProfile& Other) const = default;
};

struct FKorvathDrivingProfile
{
    // Channels in order steering, throttle, brake, clutch; each starts on the axis of its own number.
    std::array<FKorvathAxisProfile, 4> Axes = {MakeAxis(0), MakeAxis(1), MakeAxis(2), MakeAxis(3)};
    bool WheelEnabled = false;
    bool UseClutch = false;
    bool FfbEnabled = false;
    bool FfbInvert = false;
    bool RumbleEnabled = true;
    double FfbGain = 0.35;          // fraction of the wheel's torque, [0, 0.7]
    double FfbSlew = 2.0;           // rate of change of the torque, per second, [0.5, 5]
    double WheelDegrees = 900.0;    // degrees lock to lock, [180, 1440]
    double RumbleGain = 0.5;        // fraction, [0, 1]
    double TriggerDeadZone = 0.025; // fraction of the trigger travel, [0, 0.2]
    double ThrottleExponent = 1.0;  // [0.5, 2.5]
    double BrakeExponent = 1.3;     // [0.5, 2.5]
    int32_t ShiftUpButton = 4;      // [0, 127]: button number from 0 on the steering device
    int32_t ShiftDownButton = 5;    // [0, 127]: button number from 0 on the steering device

    bool operator==(const FKorvathDrivingProfile& Other) const = default;

    // Brings every field into its range, in place: integers are clamped, a non-finite number takes its default.
    void Sanitize();

private:
    static FKorvathAxisProfile MakeAxis(int32_t Axis)
    {
        FKorvathAxisProfile Profile;
        Profile.axis = Axis;
        return Profile;
    }
};
