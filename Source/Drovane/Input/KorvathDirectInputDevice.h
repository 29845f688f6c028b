// One device the manager opened: the backend's handle, its descriptor, the last two readings, and what the manager
// changed on it (cooperative level, autocentre, effect) so that it can put it back.
#pragma once

#include "Drovane/Input/KorvathInputDeviceInfo.h"
#include "Engine/Input/JoystickDevice.h"

#include <cstdint>
#include <memory>

struct FKorvathDirectInputDevice
{
    std::unique_ptr<IJoystickDevice> Device;
    FKorvathInputDeviceInfo Info;
    FJoystickState State;               // last state read
    FJoystickState PreviousState;       // the state before it, for button edges
    std::uint8_t ForceActuatorMask = 0; // axes a force can act on, AxisMask's bits
    bool bExclusive = false;            // the exclusive level is set
    bool bAutoCenterSaved = false;      // the manager switched the autocentre spring off and must restore it
    bool bAcquired = false;             // read at least once since it was last released
    std::uint32_t SavedAutoCenter = 1;  // 0 off, 1 on; on until a value is read from the device
    std::int32_t EffectAxis = -1;       // axis 0..7 the effect was made on; -1 without one

    // Stops and destroys the effect, then gives the device its autocentre back.
    void ReleaseEffect();
    // Gives the device back the autocentre the manager switched off; nothing when it did not.
    void RestoreAutoCenter();
};
