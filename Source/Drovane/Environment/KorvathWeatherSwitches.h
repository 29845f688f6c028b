// The weather's command-line switches: a preset, a value per field of the weather record and the two self-test
// flags. A switch the line does not give is empty.
#pragma once

#include "Drovane/Environment/KorvathWeatherSettings.h"

#include <cstdint>
#include <optional>

struct FKorvathWeatherSwitches
{
    std::optional<std::int32_t> Profile; // KorvathWeatherProfile, limited to the five presets
    // One entry per field of the record, in the record's order; a value that is not a number reads as 0.
    std::optional<bool> FogEnabled;          // KorvathFogEnabled, an integer: non-zero is on
    std::optional<bool> DustEnabled;         // KorvathDustEnabled
    std::optional<bool> WheelDustEnabled;    // KorvathWheelDustEnabled
    std::optional<float> WheelDustIntensity; // KorvathWheelDustIntensity
    std::optional<float> FogDensity;         // KorvathFogDensity
    std::optional<float> FogHeight;          // KorvathFogHeight, m
    std::optional<float> FogFalloff;         // KorvathFogFalloff
    std::optional<float> FogWarmth;          // KorvathFogWarmth
    std::optional<float> WeatherQuality;     // KorvathWeatherQuality
    std::optional<float> DustIntensity;      // KorvathDustIntensity
    std::optional<float> DustInterval;       // KorvathDustInterval, s
    std::optional<float> DustDuration;       // KorvathDustDuration, s
    std::optional<float> DustSize;           // KorvathDustSize, m
    std::optional<float> DustHeight;         // KorvathDustHeight, m
    std::optional<float> WindDirection;      // KorvathWindDirection, degrees
    std::optional<float> WindSpeed;          // KorvathWindSpeed, m/s
    std::optional<float> DustTurbulence;     // KorvathDustTurbulence
    bool bSequence = false;                  // KorvathWeatherSequence
    bool bTrace = false;                     // KorvathWeatherTrace

    // Writes every field the line gives into Settings, unsanitised; the others are left alone.
    void ApplyTo(FKorvathWeatherSettings& Settings) const;
};

FKorvathWeatherSwitches ReadKorvathWeatherSwitches();
