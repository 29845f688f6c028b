// What the device layer tells about one attached game controller or wheel, and how its id is made: a 128-bit value
// that names the physical device (not just its model), so that a saved profile finds the same device again and two
// identical pedal sets stay apart.
#pragma once

#include <cstdint>
#include <string>

// The facts a device id is made from. The model alone names every device of a kind; the serial, else the place
// it is plugged into, else its rank among identical devices tells instances apart.
struct FJoystickIdentity
{
    std::string ModelGuid;           // the backend's model identifier as text (bus, vendor, product, version)
    std::string Serial;              // the device's serial number; empty when it reports none
    std::string PhysicalLocation;    // the port path ("usb-0000:00:14.0-2/input0"); empty when unknown
    std::int32_t DuplicateIndex = 0; // rank among attached devices with the same model and no serial or location
};

// 32 upper-case hexadecimal digits in groups 8-4-4-4-12, no braces; the same identity always gives the same id.
std::string MakeJoystickDeviceId(const FJoystickIdentity& Identity);

struct FJoystickDeviceInfo
{
    std::string Id;            // MakeJoystickDeviceId's text
    std::string Name;          // as the device reports it
    bool bDriving = false;     // a wheel: by the device's type, or a constant force on a device with an X axis
    std::uint8_t AxisMask = 0; // bit i: axis slot i exists (0 X, 1 Y, 2 Z, 3 Rx, 4 Ry, 5 Rz, 6 slider 0, 7 slider 1)
    std::uint8_t ForceActuatorMask = 0; // axis slots a force can act on (same bits)
    bool bForceFeedback = false;        // the device has force feedback at all
    bool bConstantForce = false;        // it can play a constant-force effect
};
