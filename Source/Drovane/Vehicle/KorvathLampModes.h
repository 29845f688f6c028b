// The rules the lamps and gauges follow: the rear-lamp mode for a brake level, its light and lens brightness, and
// the angle of a gauge needle.
#pragma once

#include <cstdint>

// Rear-lamp modes, as the light report writes them.
enum class EKorvathRearLampMode : std::int32_t
{
    Off = 0,
    LightsOn = 1,
    Braking = 2,
};

// Braking above a brake level of 0.02 (0..1), else lit with the headlights, else off.
EKorvathRearLampMode GetRearLampMode(double BrakeLevel, bool bHeadlightsOn);
// Light intensity (candela) and lens glow of a mode.
float GetRearLightIntensity(EKorvathRearLampMode Mode);
float GetRearGlow(EKorvathRearLampMode Mode);

// The share of full scale a needle shows: needle 0 the speed (m/s, full at 44.4 m/s), every other the engine speed
// (rpm, full at 6000); 0..1.
double GetGaugeNeedleValue(std::int32_t Needle, double Speed, double EngineRpm);
// The needle's angle in radians on its dial: 225 degrees at 0, -45 degrees at full scale.
double GetGaugeNeedleAngle(double Value);
