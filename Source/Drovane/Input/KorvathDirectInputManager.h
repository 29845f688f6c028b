// The layer between the vehicle and USB wheels and pedal sets: every attached game controller opened once, the
// devices the driving profile refers to read each frame, raw channels and shift-button edges handed out, and one
// constant force driven on the steering wheel's axis. It knows nothing of vehicle physics. Game thread only.
#pragma once

#include "Drovane/Input/KorvathInputDeviceInfo.h"
#include "Drovane/Shared/Records/KorvathDrivingProfile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class FKorvathDirectInputManager
{
public:
    // Opens the device backend (FJoystickBackendFactory) on the first Initialize that has a window.
    FKorvathDirectInputManager();
    // Releases every effect, restores the autocentre springs it switched off and closes the devices.
    ~FKorvathDirectInputManager();
    FKorvathDirectInputManager(const FKorvathDirectInputManager&) = delete;
    FKorvathDirectInputManager& operator=(const FKorvathDirectInputManager&) = delete;

    // Enumerates the attached devices once per manager, on the first call with a non-null window; a backend that
    // fails to start leaves the manager without devices for good.
    void Initialize(void* Window);
    // Once per frame before ReadChannels. bInteractive: no automated test drives and the window is in front.
    // Profile is the vehicle's copy with FfbEnabled already cleared where no torque is wanted. With the menu open
    // the profile's devices are read even when it is switched off, so the panel can show and calibrate them.
    void Update(void* Window, bool bInteractive, const FKorvathDrivingProfile& Profile, bool bMenuOpen);
    // The profile's channels from this frame's readings.
    FKorvathDeviceChannels ReadChannels(const FKorvathDrivingProfile& Profile) const;
    // Torque command in -1..1; below 1e-5 in magnitude (or not finite) the effect stops.
    void SetSteeringTorque(double Torque);
    // Stops and releases every effect and restores every autocentre spring.
    void StopForceFeedback();

    // The devices' descriptors as of the last Initialize or Update, in enumeration order.
    const std::vector<FKorvathInputDeviceInfo>& GetDevices() const;
    std::int32_t GetEnumerationCount() const;
    // The last Update was interactive and a wheel's constant force is set up.
    bool IsForceFeedbackActive() const;
    // One localised line on the devices' state.
    std::string GetStatusText() const;
    // The first device that Axis's device text names (IsSameDevice), or nullptr.
    const FKorvathInputDeviceInfo* FindDevice(const FKorvathAxisProfile& Axis) const;

private:
    struct FImpl;
    std::unique_ptr<FImpl> Impl;
};
