// What the weather record asks of the height fog: which effects are active, the fog's volumetric colour and the
// volumetric grid of a quality level.
#pragma once

#include "Drovane/Environment/KorvathWeatherSettings.h"
#include "Engine/Core/Color.h"

#include <cstdint>

// Worked out afresh on every application of the fog.
struct FKorvathWeatherActivity
{
    bool bFog = false;            // fog on with a positive density
    bool bDust = false;           // wind dust on with a positive intensity
    bool bWheelDust = false;      // wheel dust on with a positive intensity
    bool bWheelPuffs = false;     // wheel dust active and at least one puff alive
    bool bCompatibility = false;  // the graphics must run in their weather-compatible mode
    bool bVolumeRenderer = false; // the fog component must stay shown to carry the dust volumes
};

FKorvathWeatherActivity ComputeWeatherActivity(const FKorvathWeatherSettings& Weather, bool bObstacleCourse,
                                               bool bAnyWheelPuffAlive);

// The volumetric albedo from cool (0) to warm (1), each channel truncated from x 255 + 0.5; alpha 255.
FColor MakeFogAlbedo(float Warmth);

struct FKorvathFogGrid
{
    std::int32_t PixelSize = 6; // screen pixels per volumetric cell
    std::int32_t SizeZ = 112;   // depth slices
};

// The grid of the nearest whole quality level, limited to 0..2.
FKorvathFogGrid GetFogGrid(float WeatherQuality);
