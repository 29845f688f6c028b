// The RCS settings the saving self-tests store and the ones the reloading self-tests expect to find in Rcs.json:
// a save run followed by its reload run on the same saved-data folder must agree.
#pragma once

#include "Drovane/Shared/Records/KorvathRcsSettings.h"

#include <string_view>

// The save preset on top of Settings: tank, masses, thrust, compressor, valves, recharge time, response, inverted
// pitch and the mode button.
void ApplyKorvathRcsSavePreset(FKorvathRcsSettings& Settings);

// Whether Settings, as loaded, hold exactly what the reload scenario Name expects. bExpected is false for a name
// that expects nothing.
struct FKorvathRcsReloadCheck
{
    bool bExpected = false;
    bool bMatches = false;
};
FKorvathRcsReloadCheck CheckKorvathRcsReload(std::string_view Name, const FKorvathRcsSettings& Settings);
