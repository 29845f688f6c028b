/*
 * Builds a preset by starting from the record's defaults, switching fog and dust off and changing
 * only what the chosen case needs; wheel dust stays on in every preset.
 */
#include "Drovane/Environment/KorvathWeatherProfile.h"

FKorvathWeatherSettings MakeWeatherProfile(EKorvathWeatherProfile Profile)
{
    // The defaults already hold what every preset shares and the clear sky's fog and dust numbers.
    FKorvathWeatherSettings S;
    S.FogEnabled = false;
    S.DustEnabled = false;
    switch (Profile)
    {
    case EKorvathWeatherProfile::LightHaze:
        S.FogEnabled = true;
        break;
    case EKorvathWeatherProfile::DenseFog:
        S.FogEnabled = true;
        S.FogDensity = 0.12f;
        S.FogHeight = 2.0f;
        S.FogFalloff = 0.3f;
        break;
    case EKorvathWeatherProfile::FogAndDust:
        // Shares the dust numbers below, so retuning them changes both dusty presets, while the
        // fog here keeps its default density of 0.003.
        S.FogEnabled = true;
        [[fallthrough]];
    case EKorvathWeatherProfile::WindDust:
        S.DustEnabled = true;
        S.DustIntensity = 0.65f;
        S.DustInterval = 7.0f;
        S.DustDuration = 16.0f;
        S.DustSize = 6.0f;
        S.WindSpeed = 3.5f;
        break;
    case EKorvathWeatherProfile::Clear:
    default:
        break;
    }
    return S;
}
