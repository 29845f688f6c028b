// The self-test record of the dust state: one sample on the first frame and then every half second of weather
// time, at most 250, for the weather diagnostics.
#pragma once

#include "Engine/Core/Json.h"

#include <cstdint>
#include <vector>

struct FKorvathWeatherSample
{
    double Seconds = 0.0; // s of weather time
    bool bFog = false;
    bool bDust = false;
    bool bVolumeRenderer = false;   // the height fog exists and is visible
    std::int32_t ActiveVolumes = 0; // wind-dust volumes visible
    std::int32_t Born = 0;
    std::int32_t Expired = 0;
    double PeakDensity = 0.0; // largest radial extinction of a visible wind-dust volume, 0 when none
    double MeanRadiusM = 0.0; // m, mean radius of the visible wind-dust volumes, 0 when none

    FJsonObject ToJson() const;
};

class FKorvathWeatherTrace
{
public:
    static constexpr std::size_t SampleLimit = 250;
    static constexpr float SamplePeriod = 0.5f; // s

    // Counts a frame of Dt seconds down; true when a sample is due now and there is room for it, which also
    // restarts the countdown. The countdown restarts rather than carrying the overshoot, so the period is the
    // first frame boundary at or after 0.5 s.
    bool IsSampleDue(float Dt);
    void Append(const FKorvathWeatherSample& Sample) { WeatherTimeline.push_back(Sample.ToJson()); }

    float TraceCountdown = 0.0f; // s to the next sample
    std::vector<FJsonObject> WeatherTimeline;
};
