// Game controllers and wheels through SDL2 joysticks, with force feedback through SDL2 haptics. Exclusive access
// is an open haptic session; the autocentre cannot be read back, only set.
#pragma once

#include "Engine/Input/JoystickBackend.h"

class FSdlJoystickBackend : public IJoystickBackend
{
public:
    ~FSdlJoystickBackend() override;

    bool Initialize() override;
    std::vector<FJoystickInstance> EnumerateAttached() override;
    std::unique_ptr<IJoystickDevice> CreateDevice(const std::string& Id) override;

private:
    struct FListed
    {
        FJoystickInstance Instance;
        std::int32_t DeviceIndex = -1; // SDL's index at the time of listing
    };
    std::vector<FListed> Listed;
    bool bInitialized = false;       // the joystick subsystem runs
    bool bHapticInitialized = false; // force feedback is available at all
};
