/*
 * Turns weather settings into the flags, colour and grid size that the fog works from, each
 * computed from the arguments alone with no stored state.
 */
#include "Drovane/Environment/KorvathFogSettings.h"

#include <algorithm>
#include <cmath>

FKorvathWeatherActivity ComputeWeatherActivity(const FKorvathWeatherSettings& Weather, bool bObstacleCourse,
                                               bool bAnyWheelPuffAlive)
{
    FKorvathWeatherActivity A;
    A.bFog = Weather.FogEnabled && Weather.FogDensity > 0.0f;
    A.bDust = Weather.DustEnabled && Weather.DustIntensity > 0.0f;
    A.bWheelDust = Weather.WheelDustEnabled && Weather.WheelDustIntensity > 0.0f;
    A.bWheelPuffs = A.bWheelDust && bAnyWheelPuffAlive;
    // Wheel dust counts here even with no puff alive, whereas the volume renderer below needs a
    // living puff.
    A.bCompatibility = bObstacleCourse && (A.bFog || A.bDust || A.bWheelDust);
    A.bVolumeRenderer = A.bFog || A.bDust || A.bWheelPuffs;
    return A;
}

FColor MakeFogAlbedo(float Warmth)
{
    const float W = std::clamp(Warmth, 0.0f, 1.0f);
    const auto Channel = [W](float Cool, float Warm)
    {
        const float X = std::clamp(Cool + (Warm - Cool) * W, 0.0f, 1.0f);
        // Adding 0.5 before truncation rounds to nearest: 0.78 gives 199.4, stored as 199.
        return static_cast<std::uint8_t>(X * 255.0f + 0.5f);
    };
    return FColor(Channel(0.78f, 0.98f), Channel(0.86f, 0.85f), Channel(0.98f, 0.65f), 255);
}

FKorvathFogGrid GetFogGrid(float WeatherQuality)
{
    // Halves round up, so 1.5 becomes level 2; a NaN or infinite quality falls back to level 1.
    const float Level = std::isfinite(WeatherQuality) ? std::floor(WeatherQuality + 0.5f) : 1.0f;
    if (Level <= 0.0f)
    {
        return {16, 64};
    }
    if (Level >= 2.0f)
    {
        return {4, 160};
    }
    return {6, 112};
}
