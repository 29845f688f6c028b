#include "Drovane/Environment/KorvathTimeOfDay.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float RadiansPerHour = 0.2617994f; // a full turn of the sun per 24 h
constexpr float NightBelowSunFactor = 0.04f; // the lamps come on just before the sun sets
constexpr float DefaultHeadingHour = 15.0f;  // h: the heading a non-finite hour takes, that of the default hour
constexpr float NoonSunIntensity = 65000.0f; // lux
constexpr double ExposurePerSunFactor = 4.545454545454546; // the exposure bottoms out once the sun factor is 0.22
} // namespace

FKorvathTimeOfDay ComputeKorvathTimeOfDay(float Hour)
{
    const bool bFiniteHour = std::isfinite(Hour);
    const float SunFactor = bFiniteHour ? std::sin((Hour - 6.0f) * RadiansPerHour) : 0.0f;
    const float HeadingHour = bFiniteHour ? Hour : DefaultHeadingHour;
    const float Heading = (HeadingHour - 15.0f) * 15.0f - 28.0f;

    FKorvathTimeOfDay Lighting;
    Lighting.SunFactor = SunFactor;
    Lighting.bNight = !bFiniteHour || !(SunFactor >= NightBelowSunFactor);
    const float Day = std::min(std::max(2.0f * SunFactor, 0.0f), 1.0f);
    Lighting.SunRotation = FRotator(-45.0f * SunFactor, Heading, 0.0);
    Lighting.SunIntensity = Day * NoonSunIntensity;
    Lighting.SunColor = FLinearColor(1.0f, 0.52f + 0.45000005f * Day, 0.25f + 0.65f * Day, 1.0f);
    Lighting.MoonRotation = FRotator(std::min(45.0f * SunFactor, -15.0f), Heading + 180.0f, 0.0);
    Lighting.MoonIntensity = Lighting.bNight ? 0.22f : 0.0f;
    Lighting.SkyIntensity = Lighting.bNight ? 0.18f : 1.0f;
    Lighting.ExposureBias =
        static_cast<float>(-4.0 - 8.0 * std::min(std::max(SunFactor * ExposurePerSunFactor, 0.0), 1.0));
    Lighting.NightBrightness = Lighting.bNight ? 40.0f : 0.0f;
    return Lighting;
}
