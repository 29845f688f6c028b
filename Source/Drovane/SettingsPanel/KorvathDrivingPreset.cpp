/*
 * Turns a preset id into a complete vehicle configuration, and a live configuration back into a
 * label. The label search rebuilds each candidate with the builder that serves the ids, so both
 * directions share one set of values. No record is kept of which preset was chosen: the name is
 * worked out afresh on each call.
 */
#include "Drovane/SettingsPanel/KorvathDrivingPreset.h"

#include "Drovane/Shared/KorvathLocalization.h"
#include "Drovane/Vehicle/KorvathVehicle.h"

namespace
{
// A new preset needs a row here and a case in MakeDrivingPreset. With no row it could never be
// named; with no case it would equal the defaults and show as "Por defecto".
constexpr FKorvathDrivingPresetEntry PresetTable[] = {
    {EKorvathDrivingPreset::Default, "Por defecto"},
    {EKorvathDrivingPreset::Drift, "Drift"},
    {EKorvathDrivingPreset::SpeedAndBraking, "Velocidad y frenada"},
    {EKorvathDrivingPreset::Articulation, "Articulación"},
    {EKorvathDrivingPreset::Precision, "Precisión"},
};

constexpr float BaseGlassLightTransmission = 0.5f; // fraction of light through the glass
} // namespace

std::span<const FKorvathDrivingPresetEntry> GetDrivingPresetTable()
{
    return PresetTable;
}

FKorvathVehicleConfiguration MakeDrivingPreset(std::int32_t PresetId)
{
    FKorvathVehicleConfiguration Configuration;
    // The enum has a fixed 32-bit underlying type, so casting an unlisted id such as 99 is well
    // defined and lands in the default branch.
    switch (static_cast<EKorvathDrivingPreset>(PresetId))
    {
    case EKorvathDrivingPreset::Drift:
        Configuration.Automatic = false;
        Configuration.FinalDrive = 4.1;
        Configuration.SteeringDegrees = 38.0;
        Configuration.SteeringResponseSeconds = 0.08;
        Configuration.LimitedSlip = true;
        break;
    case EKorvathDrivingPreset::SpeedAndBraking:
        Configuration.FourWheelDrive = true;
        Configuration.FinalDrive = 4.1;
        break;
    case EKorvathDrivingPreset::Articulation:
        Configuration.FourWheelDrive = true;
        Configuration.LowRange = true;
        Configuration.FrontBarConnected = false;
        Configuration.RearBarConnected = false;
        Configuration.LimitedSlip = true;
        break;
    // Differs from Articulation only in leaving both bars at their defaults, so those two fields
    // alone let the name search tell them apart.
    case EKorvathDrivingPreset::Precision:
        Configuration.FourWheelDrive = true;
        Configuration.LowRange = true;
        Configuration.LimitedSlip = true;
        break;
    default:
        break;
    }
    return Configuration;
}

std::string GetDrivingPresetName(const TWeakObjectPtr<AKorvathVehicle>& Owner)
{
    if (const AKorvathVehicle* Vehicle = Owner.Get())
    {
        const FKorvathVehicleConfiguration Live = Vehicle->GetConfigurationSnapshot();
        for (const FKorvathDrivingPresetEntry& Entry : PresetTable)
        {
            // One changed field is enough to lose the name: Drift with SteeringDegrees at 37
            // instead of 38 no longer equals its rebuilt preset.
            if (Live == MakeDrivingPreset(static_cast<std::int32_t>(Entry.Id)))
            {
                return Localize(Entry.Label);
            }
        }
    }
    return Localize("Personalizado");
}

void ApplyBaseVehicle(AKorvathVehicle& Vehicle)
{
    FKorvathVehicleConfiguration Base;
    Vehicle.ApplyConfiguration(Base, false);
    Vehicle.SetGlassLightTransmission(BaseGlassLightTransmission);
}
