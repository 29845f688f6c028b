// The five weather presets, each a whole weather record; the settings panel offers the first four, the command line
// all five.
#pragma once

#include "Drovane/Environment/KorvathWeatherSettings.h"

#include <cstdint>

enum class EKorvathWeatherProfile : std::int32_t
{
    Clear = 0,
    LightHaze = 1,
    DenseFog = 2,
    WindDust = 3,
    FogAndDust = 4,
};

// The record of Profile; none of the current weather survives. A value outside the five builds the Clear record.
FKorvathWeatherSettings MakeWeatherProfile(EKorvathWeatherProfile Profile);
