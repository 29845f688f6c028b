/*
 * Converts samples to JSON and paces them with a countdown.
 */
#include "Drovane/Environment/KorvathWeatherTrace.h"

FJsonObject FKorvathWeatherSample::ToJson() const
{
    FJsonObject Object;
    Object.SetNumberField("seconds", Seconds);
    Object.SetBoolField("fog", bFog);
    Object.SetBoolField("dust", bDust);
    Object.SetBoolField("volumeRenderer", bVolumeRenderer);
    Object.SetNumberField("activeVolumes", ActiveVolumes);
    Object.SetNumberField("born", Born);
    Object.SetNumberField("expired", Expired);
    Object.SetNumberField("peakDensity", PeakDensity);
    Object.SetNumberField("meanRadiusM", MeanRadiusM);
    return Object;
}

bool FKorvathWeatherTrace::IsSampleDue(float Dt)
{
    TraceCountdown -= Dt;
    // The limit looks at the stored samples, so it only works if the caller appends one after each
    // true result.
    if (TraceCountdown > 0.0f || WeatherTimeline.size() >= SampleLimit)
    {
        return false;
    }
    // With frames of 0.2 s, samples come 0.6 s apart.
    TraceCountdown = SamplePeriod;
    return true;
}
