// The vehicle's side of the driving devices: the profile it drives with and the feedback it stops. DrivingDevices.json
// is neither read nor written yet: the profile keeps its defaults (or the carried one), and saving it reports that
// nothing was written.
#include "Drovane/Vehicle/KorvathVehicle.h"

#include "Drovane/Input/KorvathDirectInputManager.h"

void AKorvathVehicle::LoadDrivingProfile() {}

bool AKorvathVehicle::SaveDrivingProfile()
{
    return false;
}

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
