/*
 * Builds the five named weather presets and two values outside the enum through
 * MakeWeatherProfile, then compares the whole settings record with one assembled from a table row
 * and a block of shared values. Sanitize then runs on a copy, which must come out unchanged.
 */
#include "Drovane/Environment/KorvathWeatherProfile.h"

#include <gtest/gtest.h>

TEST(KorvathWeatherProfile, EachPresetBuildsItsWholeRecord)
{
    struct FCase
    {
        EKorvathWeatherProfile Profile;
        const char* Name;
        bool bFog;
        bool bDust;
        float FogDensity;
        float FogHeight;
        float FogFalloff;
        float DustIntensity;
        float DustInterval;
        float DustDuration;
        float DustSize;
        float WindSpeed;
    };
    // The two cast values pin the fallback: a number that names no preset gives the same record as
    // Clear. FogAndDust combines LightHaze's thin fog with WindDust's dust numbers, so its density
    // is 0.003 and not DenseFog's 0.12.
    const FCase Cases[] = {
        {EKorvathWeatherProfile::Clear, "Clear", false, false, 0.003f, 0, 0.6f, 0.35f, 12, 14, 5, 3},
        {EKorvathWeatherProfile::LightHaze, "LightHaze", true, false, 0.003f, 0, 0.6f, 0.35f, 12, 14, 5, 3},
        {EKorvathWeatherProfile::DenseFog, "DenseFog", true, false, 0.12f, 2, 0.3f, 0.35f, 12, 14, 5, 3},
        {EKorvathWeatherProfile::WindDust, "WindDust", false, true, 0.003f, 0, 0.6f, 0.65f, 7, 16, 6, 3.5f},
        {EKorvathWeatherProfile::FogAndDust, "FogAndDust", true, true, 0.003f, 0, 0.6f, 0.65f, 7, 16, 6, 3.5f},
        {static_cast<EKorvathWeatherProfile>(5), "5 builds Clear", false, false, 0.003f, 0, 0.6f, 0.35f, 12, 14, 5, 3},
        {static_cast<EKorvathWeatherProfile>(-1), "-1 builds Clear", false, false, 0.003f, 0, 0.6f, 0.35f, 12, 14, 5,
         3},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        // All seventeen fields are assigned below, ten from the row and seven shared, so the
        // expectation does not depend on the struct's defaults. A new field needs a value here
        // too.
        FKorvathWeatherSettings Expected;
        Expected.FogEnabled = Case.bFog;
        Expected.DustEnabled = Case.bDust;
        Expected.FogDensity = Case.FogDensity;
        Expected.FogHeight = Case.FogHeight;
        Expected.FogFalloff = Case.FogFalloff;
        Expected.DustIntensity = Case.DustIntensity;
        Expected.DustInterval = Case.DustInterval;
        Expected.DustDuration = Case.DustDuration;
        Expected.DustSize = Case.DustSize;
        Expected.WindSpeed = Case.WindSpeed;
        // What every preset shares.
        Expected.WheelDustEnabled = true;
        Expected.WheelDustIntensity = 0.65f;
        Expected.FogWarmth = 0.35f;
        Expected.WeatherQuality = 1.0f;
        Expected.DustHeight = 1.2f;
        Expected.WindDirection = 35.0f;
        Expected.DustTurbulence = 0.45f;
        const FKorvathWeatherSettings Built = MakeWeatherProfile(Case.Profile);
        EXPECT_EQ(Built, Expected);
        // Sanitizing a copy keeps Built as the reference, so a preset number outside its limits
        // shows up as a difference.
        FKorvathWeatherSettings Sanitized = Built;
        Sanitized.Sanitize();
        EXPECT_EQ(Sanitized, Built) << "a preset is already within every range";
    }
}
