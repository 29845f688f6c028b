// The per-frame controls of the vehicle. Keyboard, gamepad and wheel bindings are not read yet: the audits'
// automation controls are published while active, and the controls otherwise stay as the last writer left them.
#include "Drovane/KorvathVehicle.h"

#include "Drovane/KorvathDirectInputManager.h"

void AKorvathVehicle::UpdateDriverInput(float DeltaSeconds)
{
    if (InputDeviceManager != nullptr)
    {
        InputDeviceManager->Update(GetGameWindowHandle(), DeltaSeconds, true, DrivingProfile, bSettingsMenuOpen);
    }
    if (!AutomationControls.bActive)
    {
        return;
    }
    FScopeLock Lock(VehicleLock);
    DriverInput.Throttle = AutomationControls.Throttle;
    DriverInput.Brake = AutomationControls.Brake;
    DriverInput.Steering = AutomationControls.Steering;
    DriverInput.Handbrake = 0.0;
    DriverInput.ClutchEngagement = 1.0;
}

void AKorvathVehicle::OrbitCamera(float, float) {}
