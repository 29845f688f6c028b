// The driving presets: whole vehicle configurations made from the defaults by a few changes and recognised again
// only by exact comparison with the live configuration; and the base vehicle, which puts the defaults back.
#pragma once

#include "Drovane/Shared/Records/KorvathVehicleConfiguration.h"
#include "Engine/Object/WeakObjectPtr.h"

#include <cstdint>
#include <span>
#include <string>

class AKorvathVehicle;

enum class EKorvathDrivingPreset : std::int32_t
{
    Default = 0,
    Drift = 1,
    SpeedAndBraking = 2,
    Articulation = 3,
    Precision = 4,
};

struct FKorvathDrivingPresetEntry
{
    EKorvathDrivingPreset Id;
    const char* Label; // Spanish source text, shown through Localize
};

// The presets in menu order; the first one equal to the live configuration names it.
std::span<const FKorvathDrivingPresetEntry> GetDrivingPresetTable();

// The preset's configuration; an id outside the table (0 included) gives the default configuration.
FKorvathVehicleConfiguration MakeDrivingPreset(std::int32_t PresetId);

// The localised label of the first preset equal to the owner's live configuration, else "Personalizado". A vehicle
// carrying the thruster kit has non-zero kit masses and so never matches a preset.
std::string GetDrivingPresetName(const TWeakObjectPtr<AKorvathVehicle>& Owner);

// Applies the default configuration without requiring a stop (the vehicle keeps its thruster-kit masses and says
// the outcome) and sets the glass light transmission back to 0.5 whatever the outcome. Nothing else is reset.
void ApplyBaseVehicle(AKorvathVehicle& Vehicle);
