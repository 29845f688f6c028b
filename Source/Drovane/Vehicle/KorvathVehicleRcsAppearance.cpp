// The vehicle's gas appearance: RcsVisuals.json read when play begins, the one way a running vehicle takes a new
// appearance, and the save on request. Game thread only; the physics step never reads the appearance, so no lock.
#include "Drovane/Vehicle/KorvathVehicle.h"

#include "Drovane/Shared/KorvathLocalization.h"
#include "Drovane/Shared/KorvathRcsAppearanceFile.h"

std::string AKorvathVehicle::GetRcsAppearanceConfigurationPath() const
{
    return ::GetRcsAppearanceConfigurationPath(Switches.Files.RcsVisualConfigurationPath);
}

void AKorvathVehicle::LoadRcsAppearance()
{
    const FKorvathRcsAppearanceReading Reading =
        ReadRcsAppearance(Switches.Files.RcsVisualConfigurationPath, Switches.Files.bIgnoreVehicleConfiguration,
                          ReadRcsAppearanceOverrides());
    RcsAppearance = Reading.Appearance;
    RcsAppearanceLoadStatus = GetRcsAppearanceLoadStatusWord(Reading.Load);
    RcsAppearanceStatusText = Localize("Apariencia del gas: controles independientes de las fuerzas RCS.");
}

void AKorvathVehicle::ApplyRcsAppearance(FKorvathRcsAppearance& Appearance)
{
    Appearance.Sanitize();
    if (!Appearance.Enabled || Appearance.GroundInteraction != RcsAppearance.GroundInteraction)
    {
        ClearRcsClouds();
    }
    RcsAppearance = Appearance;
    RefreshRcsVisualLayout();
    RcsAppearanceStatusText = Localize("Apariencia aplicada. Guardá para conservarla.");
}

bool AKorvathVehicle::SaveRcsAppearance()
{
    const bool bSaved = SaveRcsAppearanceFile(GetRcsAppearanceConfigurationPath(), RcsAppearance);
    RcsAppearanceStatusText = Localize(bSaved ? "Apariencia RCS guardada. Aire, energía y vuelo conservados."
                                              : "No se pudo guardar la apariencia RCS.");
    return bSaved;
}
