// A vehicle carrying the thruster kit, for the thruster tests: default settings installed, full tank, the kit's
// masses written into the vehicle's configuration.
#pragma once

#include "Drovane/Dynamics/Vehicle/KorvathMassProperties.h"
#include "Drovane/Dynamics/Vehicle/KorvathVehicleModel.h"
#include "Drovane/Rcs/KorvathRcsNozzleLayout.h"
#include "Drovane/Rcs/KorvathRcsSystem.h"

struct FRcsTestKit
{
    FKorvathVehicleModel Model;
    FKorvathRcsSystem Rcs;

    explicit FRcsTestKit(const FKorvathRcsSettings& Settings = InstalledSettings())
    {
        Rcs.Settings = Settings;
        Rcs.Reset();
        Rcs.WriteMassToConfiguration(Model.Configuration);
    }

    static FKorvathRcsSettings InstalledSettings()
    {
        FKorvathRcsSettings Settings;
        Settings.Installed = true;
        return Settings;
    }

    FKorvathMassProperties Mass() const { return ComputeMassProperties(Model.Configuration); }
    FKorvathRcsNozzleLayout Layout() const { return ComputeRcsNozzleLayout(Model.Configuration); }
};
