/*
 * Checks how the weather settings travel to JSON and back and how their numbers are kept in range.
 * ToJson fixes the key order and keeps float values exact, FromJson overwrites only fields whose
 * key holds a usable value, and Sanitize limits each number or restores its default. FromJson
 * applies limits itself, so the round-trip tests need records that are already within range.
 */
#include "Drovane/Environment/KorvathWeatherSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Every number away from its default and the switches flipped, with values that are not exact in binary.
FKorvathWeatherSettings Unusual()
{
    // These values must also lie inside Sanitize's limits, for instance FogHeight -1.3 above -2,
    // DustDuration 29.1 below 30 and WindSpeed 11.1 below 12. The tests expect untouched fields to
    // come back unchanged, so an out-of-range value here would break them.
    FKorvathWeatherSettings S;
    S.FogEnabled = false;
    S.DustEnabled = false;
    S.WheelDustEnabled = false;
    S.WheelDustIntensity = 0.1f;
    S.FogDensity = 0.0137f;
    S.FogHeight = -1.3f;
    S.FogFalloff = 3.3f;
    S.FogWarmth = 0.71f;
    // The quality is rounded to a whole number, so only a whole value survives unchanged.
    S.WeatherQuality = 2.0f;
    S.DustIntensity = 0.93f;
    S.DustInterval = 2.7f;
    S.DustDuration = 29.1f;
    S.DustSize = 9.9f;
    S.DustHeight = 0.3f;
    S.WindDirection = 359.9f;
    S.WindSpeed = 11.1f;
    S.DustTurbulence = 0.01f;
    return S;
}
} // namespace

TEST(KorvathWeatherSettings, ToJsonWritesTheSeventeenKeysInFileOrderAndFromJsonReadsThemBackExactly)
{
    const std::vector<std::string> Keys = {
        "FogEnabled", "DustEnabled",    "WheelDustEnabled", "FogDensity",     "FogHeight",         "FogFalloff",
        "FogWarmth",  "WeatherQuality", "DustIntensity",    "DustInterval",   "DustDuration",      "DustSize",
        "DustHeight", "WindDirection",  "WindSpeed",        "DustTurbulence", "WheelDustIntensity"};
    for (const FKorvathWeatherSettings& Original : {FKorvathWeatherSettings{}, Unusual()})
    {
        const FJsonObject Object = Original.ToJson();
        EXPECT_EQ(Object.GetKeys(), Keys);
        // 0.0137f widened to double is not the double nearest 0.0137. Storing the widened value is
        // what lets the narrowing on reading return the same float.
        double Density = 0.0;
        ASSERT_TRUE(Object.TryGetNumberField("FogDensity", Density));
        EXPECT_EQ(Density, static_cast<double>(Original.FogDensity)) << "the float widened, not rounded in decimal";

        // Start from the other record so that every field has to be overwritten.
        FKorvathWeatherSettings Read = Original == FKorvathWeatherSettings{} ? Unusual() : FKorvathWeatherSettings{};
        Read.FromJson(Object);
        EXPECT_EQ(Read, Original);

        // Through the file's text as well.
        const std::optional<FJsonObject> Parsed = FJson::ParseObject(FJson::Write(Object));
        ASSERT_TRUE(Parsed);
        // Equality after a trip through text needs enough digits in the output to bring each float
        // back exactly, 0.0137f included.
        FKorvathWeatherSettings FromText;
        FromText.FromJson(*Parsed);
        EXPECT_EQ(FromText, Original);
    }
}

TEST(KorvathWeatherSettings, FromJsonKeepsFieldsWhoseKeyIsMissingOrOfAnotherType)
{
    FKorvathWeatherSettings S = Unusual();
    S.FromJson(FJsonObject());
    EXPECT_EQ(S, Unusual()) << "an empty object changes nothing";

    // Only two keys take effect. The number 1 is not accepted as a bool, the array, null and false
    // are not accepted as numbers, and Preset matches no field. S still holds the Unusual record,
    // so a rejected key must leave that value and not the default.
    const std::optional<FJsonObject> Object = FJson::ParseObject(
        R"({"FogEnabled": 1, "DustEnabled": true, "FogDensity": "0.05", "FogHeight": [2], "WindSpeed": null,
            "DustSize": false, "Preset": 3})");
    ASSERT_TRUE(Object);
    S.FromJson(*Object);
    FKorvathWeatherSettings Expected = Unusual();
    Expected.DustEnabled = true;
    Expected.FogDensity = 0.05f; // a number in a string is read as the number
    EXPECT_EQ(S, Expected);
}

TEST(KorvathWeatherSettings, SanitizeLimitsEveryNumberAndGivesNonFiniteOnesTheirDefault)
{
    constexpr float Inf = std::numeric_limits<float>::infinity();
    constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
    struct FCase
    {
        const char* Name;
        // A pointer to member lets one loop set and check a different field for each row.
        float FKorvathWeatherSettings::*Field;
        float Value;
        float Expected;
    };
    // Finite values go to the nearest limit, while NaN and both infinities go to the field's
    // default: an infinite falloff becomes 0.6, not the upper limit. Quality is also rounded, with
    // halves going up, so 1.4 gives 1, 1.5 gives 2, and 7 ends at the limit of 2.
    const FCase Cases[] = {
        {"density above", &FKorvathWeatherSettings::FogDensity, 0.5f, 0.2f},
        {"density below", &FKorvathWeatherSettings::FogDensity, -1.0f, 0.0f},
        {"density nan", &FKorvathWeatherSettings::FogDensity, NaN, 0.003f},
        {"height below", &FKorvathWeatherSettings::FogHeight, -5.0f, -2.0f},
        {"height above", &FKorvathWeatherSettings::FogHeight, 25.0f, 20.0f},
        {"falloff below", &FKorvathWeatherSettings::FogFalloff, 0.0f, 0.1f},
        {"falloff inf", &FKorvathWeatherSettings::FogFalloff, Inf, 0.6f},
        {"warmth above", &FKorvathWeatherSettings::FogWarmth, 1.5f, 1.0f},
        {"warmth -inf", &FKorvathWeatherSettings::FogWarmth, -Inf, 0.35f},
        {"quality half rounds up", &FKorvathWeatherSettings::WeatherQuality, 0.5f, 1.0f},
        {"quality 1.4", &FKorvathWeatherSettings::WeatherQuality, 1.4f, 1.0f},
        {"quality 1.5", &FKorvathWeatherSettings::WeatherQuality, 1.5f, 2.0f},
        {"quality above", &FKorvathWeatherSettings::WeatherQuality, 7.0f, 2.0f},
        {"quality below", &FKorvathWeatherSettings::WeatherQuality, -1.0f, 0.0f},
        {"quality nan", &FKorvathWeatherSettings::WeatherQuality, NaN, 1.0f},
        {"dust intensity", &FKorvathWeatherSettings::DustIntensity, 2.0f, 1.0f},
        {"interval below", &FKorvathWeatherSettings::DustInterval, 1.0f, 2.0f},
        {"interval above", &FKorvathWeatherSettings::DustInterval, 41.0f, 40.0f},
        {"duration below", &FKorvathWeatherSettings::DustDuration, 3.0f, 4.0f},
        {"duration above", &FKorvathWeatherSettings::DustDuration, 31.0f, 30.0f},
        {"size below", &FKorvathWeatherSettings::DustSize, 1.0f, 1.5f},
        {"size nan", &FKorvathWeatherSettings::DustSize, NaN, 5.0f},
        {"dust height", &FKorvathWeatherSettings::DustHeight, 0.0f, 0.2f},
        {"direction above", &FKorvathWeatherSettings::WindDirection, 400.0f, 360.0f},
        {"direction below", &FKorvathWeatherSettings::WindDirection, -10.0f, 0.0f},
        {"wind speed", &FKorvathWeatherSettings::WindSpeed, 20.0f, 12.0f},
        {"turbulence", &FKorvathWeatherSettings::DustTurbulence, -0.5f, 0.0f},
        {"wheel dust above", &FKorvathWeatherSettings::WheelDustIntensity, 1.2f, 1.0f},
        {"wheel dust nan", &FKorvathWeatherSettings::WheelDustIntensity, NaN, 0.65f},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        // Starting from Unusual rather than the defaults exposes a Sanitize that resets the whole
        // record because of one bad number.
        FKorvathWeatherSettings S = Unusual();
        S.*Case.Field = Case.Value;
        S.Sanitize();
        FKorvathWeatherSettings Expected = Unusual();
        Expected.*Case.Field = Case.Expected;
        EXPECT_EQ(S, Expected) << "only the field in question moves";
    }
}

TEST(KorvathWeatherSettings, FromJsonLimitsNumbersBeyondFloatRangeInsteadOfResettingThem)
{
    // 1e300 is finite as a double but beyond the range of float. If it became an infinity before
    // the limits were applied, Sanitize would restore the default, so the limiting has to happen
    // while the size and sign are still known.
    const std::optional<FJsonObject> Object =
        FJson::ParseObject(R"({"WindSpeed": 1e300, "FogHeight": -1e300, "WeatherQuality": 0.5})");
    ASSERT_TRUE(Object);
    FKorvathWeatherSettings S;
    S.FromJson(*Object);
    EXPECT_EQ(S.WindSpeed, 12.0f);
    EXPECT_EQ(S.FogHeight, -2.0f);
    EXPECT_EQ(S.WeatherQuality, 1.0f);
}
