// The vehicle's side of the thruster kit: its settings files and gas visuals. Rcs.json and RcsVisuals.json are neither
// read nor written yet and no gas is drawn; the settings keep their defaults (or the carried ones), and saving them
// reports that nothing was written.
#include "Drovane/Vehicle/KorvathVehicle.h"

void AKorvathVehicle::LoadRcsConfiguration()
{
    FScopeLock Lock(VehicleLock);
    RcsSystem.Reset();
    RcsSystem.WriteMassToConfiguration(Model);
    PublishedRcsState = RcsSystem.State;
}

void AKorvathVehicle::LoadRcsAppearance()
{
    RcsAppearance = FKorvathRcsAppearance();
}

bool AKorvathVehicle::SaveRcsConfiguration()
{
    return false;
}

bool AKorvathVehicle::SaveRcsAppearance()
{
    return false;
}

void AKorvathVehicle::CreateRcsVisuals() {}

void AKorvathVehicle::TickRcsVisuals(float) {}

void AKorvathVehicle::RefreshRcsVisualLayout() {}

FJsonObject AKorvathVehicle::BuildRcsReport() const
{
    const FKorvathRcsState State = GetPublishedRcsState();
    FJsonObject Report;
    Report.SetBoolField("installed", GetRcsSettings().Installed);
    Report.SetNumberField("airKg", State.AirKg);
    Report.SetNumberField("energyKwh", State.EnergyKwh);
    Report.SetNumberField("pressureBar", State.PressureBar);
    return Report;
}
