// The vehicle's whole user-settings set, copied as one value when the game travels between levels.
#pragma once

#include "Drovane/Shared/Records/KorvathDrivingProfile.h"
#include "Drovane/Shared/Records/KorvathRcsAppearance.h"
#include "Drovane/Shared/Records/KorvathRcsSettings.h"
#include "Drovane/Shared/Records/KorvathRcsState.h"
#include "Drovane/Shared/Records/KorvathVehicleConfiguration.h"

struct FKorvathCarriedVehicleSettings
{
    FKorvathVehicleConfiguration Configuration;
    FKorvathRcsSettings RcsSettings;
    FKorvathRcsState RcsState;
    FKorvathDrivingProfile DrivingProfile;
    FKorvathRcsAppearance RcsAppearance;
    float GlassLightTransmission = 0.5f; // fraction of light the glass lets through, [0, 1]
    bool AnalogClutch = false;           // the clutch is read as an analogue control
    bool HeadlightsOn = true;

    bool operator==(const FKorvathCarriedVehicleSettings& Other) const = default;
};
