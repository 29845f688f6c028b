// The appearance of the thruster kit's gas: RcsVisuals.json is neither read nor written yet; the appearance keeps
// its defaults (or the carried one), and saving it reports that nothing was written.
#include "Drovane/Vehicle/KorvathVehicle.h"

void AKorvathVehicle::LoadRcsAppearance()
{
    RcsAppearance = FKorvathRcsAppearance();
}

bool AKorvathVehicle::SaveRcsAppearance()
{
    return false;
}
