// The vehicle's side of the driving devices: the profile it drives with and the feedback it stops. DrivingDevices.json
// is not read yet, so the profile keeps its defaults (or the carried one).
#include "Drovane/KorvathVehicle.h"

#include "Drovane/KorvathDirectInputManager.h"

void AKorvathVehicle::LoadDrivingProfile() {}

void AKorvathVehicle::ApplyDrivingProfile(const FKorvathDrivingProfile& Profile)
{
    StopDeviceFeedback();
    DrivingProfile = Profile;
}

void AKorvathVehicle::StopDeviceFeedback()
{
    if (InputDeviceManager != nullptr)
    {
        InputDeviceManager->SetSteeringTorque(0.0, 0.0, DrivingProfile);
    }
    LastRumblePad = -1;
    FfbLastCommand = 0.0;
}
