// The vehicle's side of the thruster kit's gas: the gas visuals. No gas is drawn yet, so there are no clouds to
// clear.
#include "Drovane/Vehicle/KorvathVehicle.h"

void AKorvathVehicle::CreateRcsVisuals() {}

void AKorvathVehicle::TickRcsVisuals(float) {}

void AKorvathVehicle::ClearRcsClouds() {}

void AKorvathVehicle::RefreshRcsVisualLayout()
{
    RebuildWeldedBody();
}
