#include "Drovane/Input/KorvathDirectInputManager.h"

void FKorvathDirectInputManager::Initialize(void*)
{
    Devices.clear();
    ++EnumerationCount;
    bInitialized = true;
}

void FKorvathDirectInputManager::Destroy()
{
    Devices.clear();
    bInitialized = false;
}

void FKorvathDirectInputManager::Update(void*, double, bool, const FKorvathDrivingProfile&, bool) {}

FKorvathDeviceChannels FKorvathDirectInputManager::ReadChannels(const FKorvathDrivingProfile&) const
{
    return {};
}

void FKorvathDirectInputManager::SetSteeringTorque(double, double, const FKorvathDrivingProfile&) {}
