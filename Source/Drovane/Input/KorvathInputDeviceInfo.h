// What the game sees of the wheels and pedal sets: one descriptor per opened device, the four driving channels of a
// frame, and the one rule by which a profile's saved device text names a device.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// One game controller as the device manager opened it; copied by value.
struct FKorvathInputDeviceInfo
{
    std::string Id;   // 32 upper-case hexadecimal digits in groups 8-4-4-4-12, no braces; stable per physical device
    std::string Name; // as the device reports it
    std::uint8_t AxisMask = 0; // bit i: the device has axis i (0 X, 1 Y, 2 Z, 3 Rx, 4 Ry, 5 Rz, 6 slider 0, 7 slider 1)
    bool ConstantForceCapable = false; // a driving device that can play a constant force
    bool IsDrivingDevice = false;      // a wheel by its device type
    bool InUse = false;                // its state was read in the last Update
    std::array<double, 8> Axes{};      // raw units, -32768..32767: the last reading of each axis, AxisMask order
};

// One frame of the profile's four channels (0 steering, 1 throttle, 2 brake, 3 clutch) in raw units.
struct FKorvathDeviceChannels
{
    double Values[4] = {};         // raw units, -32768..32767; the last reading also when not valid
    bool Valid[4] = {};            // the channel's device was read this frame and has the channel's axis
    bool ShiftUpPressed = false;   // the shift-up button of the steering device went down this frame
    bool ShiftDownPressed = false; // the same for shift-down
};

// Whether a profile's device text names the device with this Id: equal ignoring ASCII letter case; an empty text
// names no device. Every look-up of a device by a profile's text uses this.
bool IsSameDevice(std::string_view DeviceId, std::string_view ProfileDevice);
