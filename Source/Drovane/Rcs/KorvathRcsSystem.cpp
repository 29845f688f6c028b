/*
 * Keeps the kit's stored air, energy and pressure in line with its settings between steps, and
 * splits its mass into equipment and usable air for the vehicle configuration.
 */
#include "Drovane/Rcs/KorvathRcsSystem.h"

#include "Drovane/Dynamics/Vehicle/KorvathVehicleModel.h"

#include <algorithm>
#include <cmath>

void FKorvathRcsSystem::Reset()
{
    Settings.Sanitize();
    State = FKorvathRcsState();
    State.AirKg = Settings.AirCapacityKg;
    State.EnergyKwh = Settings.EnergyCapacityKwh;
    State.PressureBar = Settings.FullPressureBar;
    State.PitchInertiaRatio = 1.0;
}

void FKorvathRcsSystem::ApplySettings(FKorvathRcsSettings& NewSettings)
{
    NewSettings.Sanitize();
    Settings = NewSettings;
    // Both caps come before the pressure, which is derived from the air: 5 kg in a tank cut to 3
    // kg becomes 3 kg, and the pressure is that of 3 kg.
    State.AirKg = std::min(State.AirKg, Settings.AirCapacityKg);
    State.EnergyKwh = std::min(State.EnergyKwh, Settings.EnergyCapacityKwh);
    State.PressureBar = Settings.GetPressureBar(State.AirKg);
    if (!Settings.Installed)
    {
        State.bArmed = false;
        State.NozzleTargets = {};
        State.NozzleValves = {};
        State.NozzleForcesN = {};
        State.ForceN = {};
        State.TorqueNm = {};
    }
}

void FKorvathRcsSystem::WriteMassToConfiguration(FKorvathVehicleConfiguration& Configuration) const
{
    Configuration.RcsEquipmentMass = Settings.Installed ? Settings.DryMassKg + Settings.GetResidualAirKg() : 0.0;
    Configuration.RcsAirMass = Settings.Installed ? State.AirKg : 0.0;
}
