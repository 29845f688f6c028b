/*
 * Tests the wind dust simulation by itself, without a world or components. A tick counts down to
 * the next gust, ages and moves the live gusts and writes the look of their fog volumes, four to a
 * gust. Some tests let the countdown create gusts; others spawn one directly or fill a slot by
 * hand with the countdown held off. Weather settings are passed in at each call, while the slots,
 * countdown, random stream and statistics live in the gusts object. Positions are in centimetres,
 * and the statistics whose names end in M are in metres.
 */
#include "Drovane/Environment/KorvathWeatherGusts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace
{
// Rounded to nine decimals. Over a full turn the error is about 2e-7 rad, far below the tolerances
// of the checks that use it.
constexpr double RadiansPerDegree = 0.017453292;

// Ticks until the first gust is born; the weather time (s) at its birth, or nothing within Limit seconds.
std::optional<double> TickToFirstBirth(FKorvathWeatherGusts& Gusts, const FKorvathWeatherSettings& Weather, float Dt,
                                       double Limit)
{
    // Compares with the count on entry, so the helper also works on an object that has already
    // produced gusts.
    const std::int32_t Before = Gusts.GustsBorn;
    double Seconds = 0.0;
    while (Seconds < Limit)
    {
        Gusts.Tick(Dt, Weather, FVector::ZeroVector, {});
        // Added after the tick, so the returned time includes the frame in which the gust was
        // born. Limit ends the loop if no birth ever comes.
        Seconds += Dt;
        if (Gusts.GustsBorn > Before)
        {
            return Seconds;
        }
    }
    return std::nullopt;
}

// Gusts whose countdown never runs out during a test, so only the gusts placed by hand live.
FKorvathWeatherGusts QuietGusts()
{
    FKorvathWeatherGusts Gusts;
    // The longest run with these gusts is 60 frames of 0.05 s, or 3 s, far short of this.
    Gusts.NextGustSeconds = 1000.0f;
    return Gusts;
}

// Maps 0 to 0, 0.5 to 0.5 and 1 to 1 with a level slope at both ends. It does not clamp, so X has
// to lie within 0 to 1.
float SmoothStep(float X)
{
    return X * X * (3.0f - 2.0f * X);
}
} // namespace

TEST(KorvathWeatherGusts, FirstGustComesHalfASecondInAndThreeTenthsAfterAChange)
{
    FKorvathWeatherGusts Gusts;
    const FKorvathWeatherSettings Weather;
    const std::optional<double> First = TickToFirstBirth(Gusts, Weather, 0.125f, 5.0);
    ASSERT_TRUE(First);
    EXPECT_EQ(*First, 0.5);
    // The birth draws the next countdown within 15 percent of the interval, and nothing has been
    // taken off it yet because the helper returns in the same frame.
    EXPECT_GE(Gusts.NextGustSeconds, Weather.DustInterval * 0.85f);
    EXPECT_LE(Gusts.NextGustSeconds, Weather.DustInterval * 1.15f);

    Gusts.ClearDustGusts();
    // Set after clearing, to stand for what a settings change does. The helper's clock starts
    // again at zero, so the time it returns is measured from here.
    Gusts.NextGustSeconds = FKorvathWeatherGusts::ChangedGustSeconds;
    EXPECT_EQ(Gusts.CountVisibleVolumes(), 0);
    // The first frame boundary at or after 0.35 s.
    const std::optional<double> AfterChange = TickToFirstBirth(Gusts, Weather, 0.125f, 5.0);
    ASSERT_TRUE(AfterChange);
    EXPECT_EQ(*AfterChange, 0.375);
}

TEST(KorvathWeatherGusts, GustStartsUpwindOfTheVehicleOnTheGround)
{
    struct FCase
    {
        const char* Name;
        float WindSpeed;
        float DustDuration;
        double ExpectedUpwindM;
    };
    // The distance upwind is 0.28 of the way the wind covers in the dust duration: 0.28 * 3 * 14 =
    // 11.76 m. At a wind speed of 8 that would be 31.36 m, so the 18 m cap applies.
    const FCase Cases[] = {
        {"defaults", 3.0f, 14.0f, 11.76},
        {"capped", 8.0f, 14.0f, 18.0},
        {"still air", 0.0f, 14.0f, 0.0},
    };
    for (const FCase& Case : Cases)
    {
        FKorvathWeatherSettings Weather;
        Weather.WindSpeed = Case.WindSpeed;
        Weather.DustDuration = Case.DustDuration;
        FKorvathWeatherGusts Gusts;
        const FVector Origin(5000.0, -3000.0, 250.0);
        std::optional<std::pair<double, double>> Probed;
        Gusts.SpawnDustGust(Weather, Origin,
                            [&Probed](double X, double Y) -> std::optional<double>
                            {
                                Probed = {X, Y};
                                return 40.0;
                            });
        const FKorvathDustGust& Gust = Gusts.DustGusts[0];
        ASSERT_TRUE(Gust.bActive) << Case.Name;
        const double Angle = Weather.WindDirection * RadiansPerDegree;
        // Turns the offset into the wind's own axes. Along is negative upwind, hence the sign
        // change below, and Across is the random sideways shift, at most 65 cm for a dust size of
        // 1.
        const double Along = (Gust.Start.X - Origin.X) * std::cos(Angle) + (Gust.Start.Y - Origin.Y) * std::sin(Angle);
        const double Across =
            -(Gust.Start.X - Origin.X) * std::sin(Angle) + (Gust.Start.Y - Origin.Y) * std::cos(Angle);
        EXPECT_NEAR(-Along / 100.0, Case.ExpectedUpwindM, 1e-4) << Case.Name;
        EXPECT_LE(std::abs(Across), 65.0 * Weather.DustSize + 1e-6) << Case.Name;
        ASSERT_TRUE(Probed) << Case.Name;
        EXPECT_DOUBLE_EQ(Probed->first, Gust.Start.X) << Case.Name;
        // The gust sits 120 cm above the probed ground at 40. The origin's own height of 250 plays
        // no part.
        EXPECT_NEAR(Gust.Start.Z, 40.0 + 120.0, 1e-4) << Case.Name;
        EXPECT_GE(Gust.Lifetime, Weather.DustDuration * 0.9f) << Case.Name;
        // Strict, unlike the lower bound: a random fraction can be 0 but stays below 1. For a
        // duration of 14 s the range is 12.6 s up to, but not including, 15.4 s.
        EXPECT_LT(Gust.Lifetime, Weather.DustDuration * 1.1f) << Case.Name;
        EXPECT_EQ(Gusts.GustsBorn, 1) << Case.Name;
    }
}

TEST(KorvathWeatherGusts, NoGroundAndNoWindKeepTheGustLevelAndInPlace)
{
    FKorvathWeatherSettings Weather;
    Weather.WindSpeed = 0.0f;
    FKorvathWeatherGusts Gusts = QuietGusts();
    Gusts.SpawnDustGust(Weather, FVector(100.0, 200.0, 900.0), [](double, double) { return std::nullopt; });
    const FVector Start = Gusts.DustGusts[0].Start;
    // Without a ground height the gust starts 120 cm above zero, not above the origin's 900.
    EXPECT_NEAR(Start.Z, 120.0, 1e-4);
    for (int Frame = 0; Frame < 60; ++Frame)
    {
        Gusts.Tick(0.05f, Weather, FVector::ZeroVector, {});
    }
    EXPECT_EQ(Gusts.DustGusts[0].Position.X, Start.X);
    EXPECT_EQ(Gusts.DustGusts[0].Position.Y, Start.Y);
    EXPECT_EQ(Gusts.MaximumTravelM, 0.0);
}

TEST(KorvathWeatherGusts, EnvelopeFadesInAndOut)
{
    struct FCase
    {
        const char* Name;
        float AgeBefore; // s, with a 10 s lifetime and a 0.1 s frame
        float FadeIn;
        float FadeOut;
    };
    // Each age is one frame short of the tested one. After the tick 0.9 s of 10 is 9 percent and
    // gives half the fade-in, which fits a ramp over the first 18 percent; 8.2 s leaves 18 percent
    // and gives half the fade-out, which fits a ramp over the last 36.
    const FCase Cases[] = {
        {"fade-in half way", 0.8f, 0.5f, 1.0f},
        {"full", 4.9f, 1.0f, 1.0f},
        {"fade-out half way", 8.1f, 1.0f, 0.5f},
    };
    for (const FCase& Case : Cases)
    {
        const FKorvathWeatherSettings Weather;
        FKorvathWeatherGusts Gusts = QuietGusts();
        // A reference into the gusts' own slot, so Age read after the tick is the age the looks
        // were computed with.
        FKorvathDustGust& Gust = Gusts.DustGusts[2];
        Gust.bActive = true;
        Gust.Age = Case.AgeBefore;
        Gust.Lifetime = 10.0f;
        Gust.SizeFactor = 5.0f;
        Gust.Phase = 0.3f;
        Gusts.Tick(0.1f, Weather, FVector::ZeroVector, {});
        const float Envelope = SmoothStep(Case.FadeOut) * SmoothStep(Case.FadeIn) * Weather.DustIntensity;
        const float T = Gust.Age / Gust.Lifetime;
        for (int J = 0; J < 4; ++J)
        {
            // Slot 2 owns volumes 8 to 11. Volume 0 belongs to the unused slot 0 and has to stay
            // hidden.
            const FKorvathFogVolumeLook& Look = Gusts.Volumes[8 + J];
            const float S1 = std::sin(Gust.Age * 0.6f + J * 1.7f + Gust.Phase);
            EXPECT_NEAR(Look.RadialExtinction, (0.72f + 0.12f * S1) * Envelope, 2e-4) << Case.Name << " j " << J;
            EXPECT_NEAR(Look.HeightExtinction, (1.08f + 0.18f * S1) * Envelope, 3e-4) << Case.Name << " j " << J;
            EXPECT_NEAR(Look.Scale, (0.62f + 0.09f * J) * 5.0f * (0.14f + 0.12f * T), 1e-5) << Case.Name;
            EXPECT_TRUE(Look.bVisible) << Case.Name;
        }
        EXPECT_FALSE(Gusts.Volumes[0].bVisible) << Case.Name;
        // The largest of the four has J = 3, giving 0.62 + 0.27 = 0.89. At T = 0.5 its radius is
        // 0.89 * 5 * 1.0 = 4.45 m and its scale 0.89, so one unit of scale stands for 5 m.
        EXPECT_NEAR(Gusts.MaximumRadiusM, 0.89f * 5.0f * (0.7f + 0.6f * T), 1e-5) << Case.Name;
    }
}

TEST(KorvathWeatherGusts, GustDriftsDownwindAndExpiresAtItsLifetime)
{
    const FKorvathWeatherSettings Weather;
    FKorvathWeatherGusts Gusts = QuietGusts();
    FKorvathDustGust& Gust = Gusts.DustGusts[0];
    Gust.bActive = true;
    Gust.Lifetime = 1.0f;
    Gust.SizeFactor = 5.0f;
    Gust.Start = Gust.Position = FVector(0.0, 0.0, 120.0);
    // Seven frames reach 0.875 s, just short of the lifetime. A wind of 3 would carry the gust
    // 2.625 m, or 262.5 cm in Position.
    for (int Frame = 0; Frame < 7; ++Frame)
    {
        Gusts.Tick(0.125f, Weather, FVector::ZeroVector, {});
    }
    EXPECT_NEAR(Gusts.MaximumTravelM, 0.875 * Weather.WindSpeed, 1e-5);
    const double Angle = Weather.WindDirection * RadiansPerDegree;
    EXPECT_NEAR(Gust.Position.X, 87.5 * Weather.WindSpeed * std::cos(Angle), 1e-3);
    EXPECT_NEAR(Gust.Position.Y, 87.5 * Weather.WindSpeed * std::sin(Angle), 1e-3);
    EXPECT_GT(Gusts.CountVisibleVolumes(), 0);
    // The eighth frame brings the age to exactly 1.0, so reaching the lifetime is enough to
    // expire. That frame must also hide the volumes.
    Gusts.Tick(0.125f, Weather, FVector::ZeroVector, {});
    EXPECT_FALSE(Gust.bActive);
    EXPECT_EQ(Gusts.GustsExpired, 1);
    EXPECT_EQ(Gusts.CountVisibleVolumes(), 0);
}

TEST(KorvathWeatherGusts, DustOffOrWithoutIntensityStartsAndMovesNothing)
{
    struct FCase
    {
        const char* Name;
        bool bDustEnabled;
        float DustIntensity;
    };
    const FCase Cases[] = {{"dust off", false, 0.35f}, {"no intensity", true, 0.0f}};
    for (const FCase& Case : Cases)
    {
        FKorvathWeatherSettings Weather;
        Weather.DustEnabled = Case.bDustEnabled;
        Weather.DustIntensity = Case.DustIntensity;
        FKorvathWeatherGusts Gusts;
        // A gust already alive shows that the tick freezes it rather than ageing it unseen. The
        // countdown must stand still too, although the 10 s run is far longer than the first
        // delay.
        Gusts.DustGusts[1].bActive = true;
        Gusts.DustGusts[1].Lifetime = 10.0f;
        for (int Frame = 0; Frame < 100; ++Frame)
        {
            Gusts.Tick(0.1f, Weather, FVector::ZeroVector, {});
        }
        EXPECT_EQ(Gusts.GustsBorn, 0) << Case.Name;
        EXPECT_EQ(Gusts.DustGusts[1].Age, 0.0f) << Case.Name;
        EXPECT_EQ(Gusts.NextGustSeconds, FKorvathWeatherGusts::FirstGustSeconds) << Case.Name;
        EXPECT_EQ(Gusts.CountVisibleVolumes(), 0) << Case.Name;
    }
}

TEST(KorvathWeatherGusts, DueGustWithSixAliveIsSkippedButTheCountdownRestarts)
{
    FKorvathWeatherSettings Weather;
    Weather.DustInterval = 2.0f;
    Weather.DustDuration = 30.0f;
    FKorvathWeatherGusts Gusts;
    // Births come at most 2.3 s apart, so the sixth is due about 12 s in, within the 16 s this
    // loop allows. Lifetimes are at least 27 s, so the first gust is still alive and all six slots
    // are taken.
    for (int Frame = 0; Frame < 160 && Gusts.GustsBorn < 6; ++Frame)
    {
        Gusts.Tick(0.1f, Weather, FVector::ZeroVector, {});
    }
    ASSERT_EQ(Gusts.GustsBorn, 6);
    // Taken before the tick, so the single draw it should make can be repeated below.
    const std::int32_t SeedBefore = Gusts.GustRandom.GetCurrentSeed();
    Gusts.NextGustSeconds = 0.05f;
    Gusts.Tick(0.1f, Weather, FVector::ZeroVector, {});
    EXPECT_EQ(Gusts.GustsBorn, 6);
    FRandomStream Expected(0);
    Expected.Initialize(SeedBefore);
    // An exact match shows that the skipped gust used up no random numbers of its own, and that
    // the 0.05 s overshoot is not taken off the new countdown.
    EXPECT_EQ(Gusts.NextGustSeconds, Weather.DustInterval * (0.85f + 0.3f * Expected.GetFraction()));
}

TEST(KorvathWeatherGusts, SameFrameTimesGiveTheSameGusts)
{
    FKorvathWeatherSettings Weather;
    Weather.DustInterval = 2.0f;
    FKorvathWeatherGusts First;
    FKorvathWeatherGusts Second;
    for (int Frame = 0; Frame < 400; ++Frame)
    {
        First.Tick(0.05f, Weather, FVector(10.0, 20.0, 0.0), {});
        Second.Tick(0.05f, Weather, FVector(10.0, 20.0, 0.0), {});
    }
    // Twenty seconds at an interval of 2 s give several births, so the comparison covers random
    // draws and not just idle volumes. The values must match exactly because both objects go
    // through the same operations from the same starting state.
    ASSERT_GT(First.GustsBorn, 3);
    EXPECT_EQ(First.GustsBorn, Second.GustsBorn);
    for (int Index = 0; Index < FKorvathWeatherGusts::VolumeCount; ++Index)
    {
        EXPECT_EQ(First.Volumes[Index].Location.X, Second.Volumes[Index].Location.X) << Index;
        EXPECT_EQ(First.Volumes[Index].RadialExtinction, Second.Volumes[Index].RadialExtinction) << Index;
    }
}
