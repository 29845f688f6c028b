// The lighting of one hour of the day: sun and moon directions and strengths, the sky's brightness, the exposure and
// whether the night lighting is on. Pure: the environment hands the record to its scene lights.
#pragma once

#include "Engine/Core/Color.h"
#include "Engine/Core/Rotator.h"

struct FKorvathTimeOfDay
{
    float SunFactor = 0.0f;        // sine of the sun's height over the day, [-1, 1]: 0 at 6:00 and 18:00, 1 at noon
    bool bNight = true;            // the lamps, route lights and stars are on
    FRotator SunRotation;          // degrees
    float SunIntensity = 0.0f;     // lux, [0, 65000]
    FLinearColor SunColor;         // sRGB, warmer towards the horizon
    FRotator MoonRotation;         // degrees, pitch at most -15: the moon always shines from above
    float MoonIntensity = 0.0f;    // lux: 0.22 at night, else 0
    float SkyIntensity = 1.0f;     // scale: 0.18 at night, else 1
    float ExposureBias = -4.0f;    // exposure stops, [-12, -4]
    float NightBrightness = 40.0f; // glow scale of the lamp material: 40 at night, else 0
};

// An hour that is not a finite number gives the night with the sun on the horizon at no strength, so that nothing
// derived from it is not a number.
FKorvathTimeOfDay ComputeKorvathTimeOfDay(float Hour);
