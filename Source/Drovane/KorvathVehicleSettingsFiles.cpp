// The vehicle's own settings file and telemetry. Vehicle.json is not read yet and no telemetry file is written: the
// configuration keeps its defaults (or the carried one) and recording never starts.
#include "Drovane/KorvathVehicle.h"

void AKorvathVehicle::LoadVehicleConfiguration() {}

void AKorvathVehicle::ToggleTelemetryRecording() {}

void AKorvathVehicle::WriteTelemetryRow(const FKorvathVehicleState&) {}

void AKorvathVehicle::CloseTelemetry()
{
    bTelemetryRecording = false;
}
