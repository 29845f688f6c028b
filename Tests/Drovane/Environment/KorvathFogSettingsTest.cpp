/*
 * Runs tables of inputs through the functions that turn settings into fog parameters: a colour
 * from a warmth, a grid size from a quality level, and two activity flags from the weather
 * settings. The expectations do not stop the loops, so one run reports each row that is wrong.
 */
#include "Drovane/Environment/KorvathFogSettings.h"

#include <gtest/gtest.h>

#include <limits>

TEST(KorvathFogSettings, AlbedoRunsFromCoolToWarmInEightBitChannels)
{
    struct FCase
    {
        float Warmth;
        FColor Expected;
    };
    // A warmth outside 0 to 1 takes the colour of the nearer end, so -1 matches 0 and 2 matches 1.
    // Halfway, blue is (250 + 166) / 2 = 208, while red falls on 224.5 and is expected as 224.
    const FCase Cases[] = {
        {0.0f, FColor(199, 219, 250, 255)},  {1.0f, FColor(250, 217, 166, 255)}, {0.5f, FColor(224, 218, 208, 255)},
        {-1.0f, FColor(199, 219, 250, 255)}, {2.0f, FColor(250, 217, 166, 255)},
    };
    for (const FCase& Case : Cases)
    {
        const FColor Albedo = MakeFogAlbedo(Case.Warmth);
        // The casts print the channels as numbers; an eight-bit channel would go to the stream as
        // a character.
        EXPECT_EQ(Albedo, Case.Expected) << "warmth " << Case.Warmth << ": " << int(Albedo.R) << ", " << int(Albedo.G)
                                         << ", " << int(Albedo.B) << ", " << int(Albedo.A);
    }
}

TEST(KorvathFogSettings, GridFollowsTheNearestQualityLevel)
{
    struct FCase
    {
        float Quality;
        std::int32_t PixelSize;
        std::int32_t SizeZ;
    };
    // The halfway value 0.5 goes up to level 1, and values past either end stop at level 0 or 2.
    // NaN has no nearest level and is expected to give the middle grid.
    const FCase Cases[] = {
        {0.0f, 16, 64},  {1.0f, 6, 112}, {2.0f, 4, 160},
        {0.4f, 16, 64},  {0.5f, 6, 112}, {1.6f, 4, 160},
        {-3.0f, 16, 64}, {9.0f, 4, 160}, {std::numeric_limits<float>::quiet_NaN(), 6, 112},
    };
    for (const FCase& Case : Cases)
    {
        const FKorvathFogGrid Grid = GetFogGrid(Case.Quality);
        EXPECT_EQ(Grid.PixelSize, Case.PixelSize) << "quality " << Case.Quality;
        EXPECT_EQ(Grid.SizeZ, Case.SizeZ) << "quality " << Case.Quality;
    }
}

TEST(KorvathFogSettings, ActivityNeedsEachEffectOnWithAPositiveAmount)
{
    struct FCase
    {
        const char* Name;
        bool bFogEnabled;
        float FogDensity;
        bool bDustEnabled;
        float DustIntensity;
        bool bWheelDustEnabled;
        float WheelDustIntensity;
        bool bPuffAlive;
        bool bObstacle;
        bool bCompatibility;
        bool bVolumeRenderer;
    };
    // Amounts stay positive in rows whose switch is off, which shows that an amount alone starts
    // nothing. With wheel dust as the sole effect, the volume renderer also waits for a living
    // puff; the compatibility flag does not.
    const FCase Cases[] = {
        {"all off", false, 0.003f, false, 0.35f, false, 0.65f, true, true, false, false},
        {"fog without density", true, 0.0f, false, 0.35f, false, 0.65f, false, true, false, false},
        {"fog", true, 0.003f, false, 0.35f, false, 0.65f, false, true, true, true},
        {"fog off the obstacle course", true, 0.003f, false, 0.35f, false, 0.65f, false, false, false, true},
        {"dust without intensity", false, 0.003f, true, 0.0f, false, 0.65f, false, true, false, false},
        {"dust", false, 0.003f, true, 0.35f, false, 0.65f, false, true, true, true},
        {"wheel dust, no puff", false, 0.003f, false, 0.35f, true, 0.65f, false, true, true, false},
        {"wheel dust with a puff", false, 0.003f, false, 0.35f, true, 0.65f, true, true, true, true},
        {"wheel dust at 0 with a puff", false, 0.003f, false, 0.35f, true, 0.0f, true, true, false, false},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        FKorvathWeatherSettings Weather;
        Weather.FogEnabled = Case.bFogEnabled;
        Weather.FogDensity = Case.FogDensity;
        Weather.DustEnabled = Case.bDustEnabled;
        Weather.DustIntensity = Case.DustIntensity;
        Weather.WheelDustEnabled = Case.bWheelDustEnabled;
        Weather.WheelDustIntensity = Case.WheelDustIntensity;
        // Obstacle comes before puff here, the reverse of their order in FCase; both are bool, so
        // a swap would compile.
        const FKorvathWeatherActivity Activity = ComputeWeatherActivity(Weather, Case.bObstacle, Case.bPuffAlive);
        EXPECT_EQ(Activity.bCompatibility, Case.bCompatibility);
        EXPECT_EQ(Activity.bVolumeRenderer, Case.bVolumeRenderer);
    }
}
