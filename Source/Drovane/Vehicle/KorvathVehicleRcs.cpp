// The vehicle's side of the thruster kit's gas: the appearance file and the gas visuals. RcsVisuals.json is neither
// read nor written yet and no gas is drawn; the appearance keeps its defaults (or the carried one), and saving it
// reports that nothing was written.
#include "Drovane/Vehicle/KorvathVehicle.h"

void AKorvathVehicle::LoadRcsAppearance()
{
    RcsAppearance = FKorvathRcsAppearance();
}

bool AKorvathVehicle::SaveRcsAppearance()
{
    return false;
}

void AKorvathVehicle::CreateRcsVisuals() {}

void AKorvathVehicle::TickRcsVisuals(float) {}

void AKorvathVehicle::RefreshRcsVisualLayout()
{
    RebuildWeldedBody();
}
