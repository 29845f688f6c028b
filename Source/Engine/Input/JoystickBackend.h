// The source of game controllers and wheels: opened once, it lists the attached devices and opens them by id.
#pragma once

#include "Engine/Input/JoystickDevice.h"

#include <memory>
#include <string>
#include <vector>

// One attached device as listed, before it is opened.
struct FJoystickInstance
{
    std::string Id;   // MakeJoystickDeviceId's text
    std::string Name; // as the device reports it
    bool bDriving = false;
};

class IJoystickBackend
{
public:
    virtual ~IJoystickBackend() = default;

    // Starts the backend; false when it is unavailable (then it lists nothing).
    virtual bool Initialize() = 0;
    // The devices attached now, in a stable order; each id appears at most once per physical device.
    virtual std::vector<FJoystickInstance> EnumerateAttached() = 0;
    // Opens a listed device; nullptr when it cannot be opened (or is gone).
    virtual std::unique_ptr<IJoystickDevice> CreateDevice(const std::string& Id) = 0;
};
