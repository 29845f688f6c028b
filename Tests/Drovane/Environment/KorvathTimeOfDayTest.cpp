/*
 * Checks ComputeKorvathTimeOfDay by passing single hours and comparing the returned lighting with
 * fixed numbers. A table covers sun, moon, sky and exposure at typical hours; the other tests take
 * colour, the switch to night, and hours that are NaN or infinite. The tests share no state, so
 * they can run in any order.
 */
#include "Drovane/Environment/KorvathTimeOfDay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{
bool IsFinite(const FRotator& Rotation)
{
    return std::isfinite(Rotation.Pitch) && std::isfinite(Rotation.Yaw) && std::isfinite(Rotation.Roll);
}
} // namespace

TEST(KorvathTimeOfDay, HoursGiveTheSunMoonSkyAndExposureOfTheirTime)
{
    struct FCase
    {
        const char* Name;
        float Hour;
        bool bNight;
        double SunPitch;
        double SunYaw;
        float SunIntensity;
        double MoonPitch;
        double MoonYaw;
        float MoonIntensity;
        float SkyIntensity;
        float ExposureBias;
        float NightBrightness;
    };
    // The 6.2 row shows the arithmetic: 0.2 h after sunrise is 3 degrees of arc at 15 degrees an
    // hour, and sin 3° = 0.05234. Pitch is -45 * 0.05234 = -2.3551, yaw -163 + 3 = -160, intensity
    // 65000 * 2 * 0.05234 = 6803.7. In these rows the moon's yaw is the sun's plus 180, and its
    // pitch stays at -15 or steeper.
    const FCase Cases[] = {
        {"noon", 12.0f, false, -45.0, -73.0, 65000.0f, -15.0, 107.0, 0.0f, 1.0f, -12.0f, 0.0f},
        {"sunrise is still night", 6.0f, true, 0.0, -163.0, 0.0f, -15.0, 17.0, 0.22f, 0.18f, -4.0f, 40.0f},
        {"just after sunrise", 6.2f, false, -2.3551, -160.0, 6803.7f, -15.0, 20.0, 0.0f, 1.0f, -5.9031f, 0.0f},
        {"midnight", 0.0f, true, 45.0, -253.0, 0.0f, -45.0, -73.0, 0.22f, 0.18f, -4.0f, 40.0f},
        {"evening", 23.0f, true, 43.4667, 92.0, 0.0f, -43.4667, 272.0, 0.22f, 0.18f, -4.0f, 40.0f},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        const FKorvathTimeOfDay Lighting = ComputeKorvathTimeOfDay(Case.Hour);
        EXPECT_EQ(Lighting.bNight, Case.bNight);
        EXPECT_NEAR(Lighting.SunRotation.Pitch, Case.SunPitch, 1e-3);
        EXPECT_NEAR(Lighting.SunRotation.Yaw, Case.SunYaw, 1e-3);
        EXPECT_EQ(Lighting.SunRotation.Roll, 0.0);
        EXPECT_NEAR(Lighting.SunIntensity, Case.SunIntensity, 0.05f);
        EXPECT_NEAR(Lighting.MoonRotation.Pitch, Case.MoonPitch, 1e-3);
        EXPECT_NEAR(Lighting.MoonRotation.Yaw, Case.MoonYaw, 1e-3);
        EXPECT_EQ(Lighting.MoonIntensity, Case.MoonIntensity);
        EXPECT_EQ(Lighting.SkyIntensity, Case.SkyIntensity);
        EXPECT_NEAR(Lighting.ExposureBias, Case.ExposureBias, 1e-4f);
        EXPECT_EQ(Lighting.NightBrightness, Case.NightBrightness);
    }
}

TEST(KorvathTimeOfDay, SunColourWarmsTowardsTheHorizon)
{
    const FKorvathTimeOfDay Noon = ComputeKorvathTimeOfDay(12.0f);
    EXPECT_EQ(Noon.SunColor.R, 1.0f);
    EXPECT_NEAR(Noon.SunColor.G, 0.97f, 1e-6f);
    EXPECT_NEAR(Noon.SunColor.B, 0.9f, 1e-6f);
    const FKorvathTimeOfDay Dawn = ComputeKorvathTimeOfDay(6.0f);
    // At 6.0 the sun factor is zero, so the horizon colour comes back unblended and can be
    // compared exactly.
    EXPECT_EQ(Dawn.SunColor.G, 0.52f);
    EXPECT_EQ(Dawn.SunColor.B, 0.25f);
}

// The night comes on below a sun factor of 0.04, a little before sunset and after sunrise.
TEST(KorvathTimeOfDay, NightBeginsJustBeforeTheSunSets)
{
    // 17.8 h is 3 degrees before sunset, factor 0.052, still day; 17.9 h is 1.5 degrees before it,
    // factor 0.026, already night.
    EXPECT_FALSE(ComputeKorvathTimeOfDay(17.8f).bNight);
    EXPECT_TRUE(ComputeKorvathTimeOfDay(17.9f).bNight);
    EXPECT_TRUE(ComputeKorvathTimeOfDay(6.1f).bNight);
}

TEST(KorvathTimeOfDay, AHourThatIsNoNumberLightsTheNightAtNoStrength)
{
    const float Hours[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity()};
    for (const float Hour : Hours)
    {
        SCOPED_TRACE(std::to_string(Hour));
        const FKorvathTimeOfDay Lighting = ComputeKorvathTimeOfDay(Hour);
        EXPECT_TRUE(Lighting.bNight);
        // A zero factor lies below the night threshold, which agrees with the night values
        // expected here.
        EXPECT_EQ(Lighting.SunFactor, 0.0f);
        EXPECT_EQ(Lighting.SunIntensity, 0.0f);
        EXPECT_TRUE(IsFinite(Lighting.SunRotation));
        EXPECT_TRUE(IsFinite(Lighting.MoonRotation));
        EXPECT_TRUE(std::isfinite(Lighting.SunColor.G) && std::isfinite(Lighting.SunColor.B));
        EXPECT_EQ(Lighting.ExposureBias, -4.0f);
        EXPECT_EQ(Lighting.NightBrightness, 40.0f);
    }
}
