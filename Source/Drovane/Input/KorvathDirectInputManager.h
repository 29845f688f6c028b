// The steering-wheel and pedal devices of one vehicle. No wheel or pedal backend is attached yet: the manager
// enumerates nothing, so every channel reads as invalid and force feedback stays off.
#pragma once

#include "Drovane/Shared/Records/KorvathDrivingProfile.h"

#include <cstdint>
#include <string>
#include <vector>

// The four driving channels of one frame, in raw device units, and the shift buttons' edges.
struct FKorvathDeviceChannels
{
    double Values[4] = {}; // steering, throttle, brake, clutch
    bool bValid[4] = {};
    bool bShiftUp = false;   // went down this frame
    bool bShiftDown = false; // went down this frame
};

struct FKorvathInputDevice
{
    std::string Id;   // stable device id
    std::string Name; // product name
    bool bForceFeedback = false;
};

class FKorvathDirectInputManager
{
public:
    // WindowHandle may be null.
    void Initialize(void* WindowHandle);
    void Destroy();
    void Update(void* WindowHandle, double DeltaSeconds, bool bInteractive, const FKorvathDrivingProfile& Profile,
                bool bSettingsMenuOpen);
    FKorvathDeviceChannels ReadChannels(const FKorvathDrivingProfile& Profile) const;
    // Command in [-1, 1]; a magnitude below 1e-5 stops the effect.
    void SetSteeringTorque(double Command, double Reserved, const FKorvathDrivingProfile& Profile);
    bool IsForceFeedbackActive() const { return false; }
    const std::vector<FKorvathInputDevice>& GetDevices() const { return Devices; }
    std::int32_t GetEnumerationCount() const { return EnumerationCount; }
    bool IsInitialized() const { return bInitialized; }

private:
    std::vector<FKorvathInputDevice> Devices;
    std::int32_t EnumerationCount = 0;
    bool bInitialized = false;
};
