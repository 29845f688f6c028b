// The weather of a track as one plain record: what Environment.json's "Weather" object holds, what the settings
// panel edits and what the fog, the dust gusts and the wheel dust are driven by.
#pragma once

#include "Engine/Core/Json.h"

struct FKorvathWeatherSettings
{
    bool FogEnabled = true;           // the height fog is on
    bool DustEnabled = true;          // wind-blown dust gusts are on
    bool WheelDustEnabled = true;     // dust is raised behind the wheels
    float WheelDustIntensity = 0.65f; // strength factor of the wheel dust, [0, 1]
    float FogDensity = 0.003f;        // density of the height fog (the engine fog's density), [0, 0.2]
    float FogHeight = 0.0f;           // m, [-2, 20]: height of the fog's base
    float FogFalloff = 0.6f;          // height falloff of the fog, [0.1, 4]
    float FogWarmth = 0.35f;          // fog colour from cool (0) to warm (1), [0, 1]
    float WeatherQuality = 1.0f;      // volumetric quality, a whole number in [0, 2]: 0 low, 1 medium, 2 high
    float DustIntensity = 0.35f;      // density factor of the dust gusts, [0, 1]
    float DustInterval = 12.0f;       // s, [2, 40]: mean time between two gusts
    float DustDuration = 14.0f;       // s, [4, 30]: mean lifetime of a gust
    float DustSize = 5.0f;            // m, [1.5, 10]: size of a gust cloud
    float DustHeight = 1.2f;          // m, [0.2, 6]: height of a gust above the ground
    float WindDirection = 35.0f;      // degrees, [0, 360]: the wind blows toward (cos, sin) of this angle in world X-Y
    float WindSpeed = 3.0f;           // m/s, [0, 12]
    float DustTurbulence = 0.45f;     // wobble of the gusts and of the wheel dust, [0, 1]

    // A non-finite number takes its default, any other is limited to its range; the quality is then rounded to
    // the nearest whole number. The switches are left alone.
    void Sanitize();

    // Overwrites each field whose key is present with a value of its type (a number is read by the JSON reading
    // rule), leaves the others, then sanitises. Never fails.
    void FromJson(const FJsonObject& Object);
    // The 17 keys in file order: the three switches, the fog, quality, dust and wind numbers, and the wheel-dust
    // intensity last.
    FJsonObject ToJson() const;

    bool operator==(const FKorvathWeatherSettings& Other) const = default;
};
