/*
 * Checks the appearance record by itself, with no files or switches involved. Numbers arrive from
 * JSON as doubles, are narrowed to float with saturation and are then held to their ranges by
 * Sanitize, which FromJson runs last. The order matters because Sanitize sends a finite number to
 * the nearest bound but an infinite one to the default. Writing goes the other way, through ToJson
 * and FJson::Write, and must give back an equal record when read again.
 */
#include "Drovane/Shared/Records/KorvathRcsAppearance.h"

#include "Engine/Core/Json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
using FAppearance = FKorvathRcsAppearance;
constexpr double Nan = std::numeric_limits<double>::quiet_NaN();
constexpr double Infinity = std::numeric_limits<double>::infinity();
// The largest finite float, where finite doubles beyond the range are made to stop.
constexpr float LargestFloat = std::numeric_limits<float>::max();

// Every field away from its default, inside its range.
FAppearance MakeChanged()
{
    FAppearance A;
    A.Enabled = false;
    A.GroundInteraction = false;
    A.Density = 3.3f;
    A.Width = 1.7f;
    A.Length = 2.5f;
    A.AirLifetime = 0.61f;
    A.GroundLifetime = 0.33f;
    A.Turbulence = 0.15f;
    // Must be a whole number from 0 to 2, because reading rounds the quality: 1.7 would come back
    // as 2 and break the round trip.
    A.Quality = 2.0f;
    return A;
}

TEST(KorvathRcsAppearance, SanitizeHoldsEveryNumberToItsRangeAndRoundsTheQuality)
{
    struct FCase
    {
        const char* Name;
        float FAppearance::*Field;
        float Value;
        float Expected;
    };
    const float NanF = std::numeric_limits<float>::quiet_NaN();
    const float InfF = std::numeric_limits<float>::infinity();
    // A finite number outside its range goes to the nearer bound, while NaN and either infinity go
    // to the field's default: an infinite Density gives 2, not 4, and a GroundLifetime of minus
    // infinity gives 0.7, not 0.3. Quality is also rounded with halves going up. The 0.5 row
    // settles that, since rounding halves to even would give 0 there, whereas 1.5 gives 2 under
    // both rules.
    const FCase Cases[] = {
        {"Density above", &FAppearance::Density, 10.0f, 4.0f},
        {"Density below", &FAppearance::Density, 0.05f, 0.1f},
        {"Density not a number", &FAppearance::Density, NanF, 2.0f},
        {"Density infinite", &FAppearance::Density, InfF, 2.0f},
        {"Width above", &FAppearance::Width, 3.0f, 2.0f},
        {"Width below", &FAppearance::Width, 0.1f, 0.5f},
        {"Length below", &FAppearance::Length, 0.0f, 1.0f},
        {"Length above", &FAppearance::Length, 7.0f, 6.0f},
        {"AirLifetime above", &FAppearance::AirLifetime, 1.0f, 0.8f},
        {"AirLifetime not a number", &FAppearance::AirLifetime, NanF, 0.45f},
        {"GroundLifetime below", &FAppearance::GroundLifetime, 0.1f, 0.3f},
        {"GroundLifetime infinite below", &FAppearance::GroundLifetime, -InfF, 0.7f},
        {"Turbulence below", &FAppearance::Turbulence, -1.0f, 0.0f},
        {"Turbulence not a number", &FAppearance::Turbulence, NanF, 0.7f},
        {"Quality half goes up", &FAppearance::Quality, 1.5f, 2.0f},
        {"Quality just under a half goes down", &FAppearance::Quality, 0.49f, 0.0f},
        {"Quality 0.5", &FAppearance::Quality, 0.5f, 1.0f},
        {"Quality 1.49", &FAppearance::Quality, 1.49f, 1.0f},
        {"Quality above", &FAppearance::Quality, 2.6f, 2.0f},
        {"Quality below", &FAppearance::Quality, -3.0f, 0.0f},
        {"Quality not a number", &FAppearance::Quality, NanF, 1.0f},
        {"Density inside", &FAppearance::Density, 3.3f, 3.3f},
    };
    for (const FCase& Case : Cases)
    {
        FAppearance A;
        // The default is true, so a Sanitize that reset the whole record instead of the one bad
        // number would be noticed.
        A.Enabled = false;
        A.*Case.Field = Case.Value;
        A.Sanitize();
        EXPECT_EQ(A.*Case.Field, Case.Expected) << Case.Name;
        EXPECT_FALSE(A.Enabled) << Case.Name << ": the flags are left alone";
    }
    // Sanitize falls back on the defaults, so they have to pass through it unchanged.
    FAppearance Defaults;
    Defaults.Sanitize();
    EXPECT_EQ(Defaults, FAppearance()) << "the defaults are in range";
}

TEST(KorvathRcsAppearance, NarrowingSaturatesAtTheFloatRange)
{
    struct FCase
    {
        double Value;
        float Expected;
    };
    // Converting a double outside the float range directly is undefined in C++, so finite values
    // stop at the largest float of their sign. Real infinities stay infinite, which lets Sanitize
    // tell them from numbers that are merely too large.
    const FCase Cases[] = {
        {1e300, LargestFloat},
        {-1e300, -LargestFloat},
        {Infinity, std::numeric_limits<float>::infinity()},
        {-Infinity, -std::numeric_limits<float>::infinity()},
        {0.45, 0.45f},
        {-2.0, -2.0f},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(NarrowRcsAppearanceNumber(Case.Value), Case.Expected) << Case.Value;
    }
    // NaN is not equal even to itself, so it cannot be a row of the table above.
    EXPECT_TRUE(std::isnan(NarrowRcsAppearanceNumber(Nan)));
}

TEST(KorvathRcsAppearance, FromJsonTakesOnlyKeysOfTheirTypeThenSanitizes)
{
    struct FCase
    {
        const char* Name;
        const char* Json;
        float FAppearance::*Field; // the number checked, or null when a flag is
        float Expected;
        bool bEnabled;
    };
    // A value of the wrong JSON type is passed over and the field keeps what it had, here its
    // default; a flag takes only true or false, so 0 does not turn Enabled off. The 1e300 row
    // depends on saturation: it becomes the largest float and then 4, where an infinity would have
    // ended as the default 2.
    const FCase Cases[] = {
        {"a number in range", R"({"Density": 3.5})", &FAppearance::Density, 3.5f, true},
        {"a number above its range", R"({"Density": 10})", &FAppearance::Density, 4.0f, true},
        {"a text for a number", R"({"Density": "thick"})", &FAppearance::Density, 2.0f, true},
        {"null for a number", R"({"Width": null})", &FAppearance::Width, 1.0f, true},
        {"beyond the float range saturates before the clamp", R"({"Density": 1e300})", &FAppearance::Density, 4.0f,
         true},
        {"beyond the float range below", R"({"Turbulence": -1e300})", &FAppearance::Turbulence, 0.0f, true},
        {"the quality rounded", R"({"Quality": 0.49})", &FAppearance::Quality, 0.0f, true},
        {"a flag", R"({"Enabled": false})", nullptr, 0.0f, false},
        {"a number for a flag", R"({"Enabled": 0})", nullptr, 0.0f, true},
        {"a text for a flag", R"({"Enabled": "off"})", nullptr, 0.0f, true},
        {"an unknown key", R"({"Colour": 4})", &FAppearance::Length, 4.0f, true},
    };
    for (const FCase& Case : Cases)
    {
        const std::optional<FJsonObject> Object = FJson::ParseObject(Case.Json);
        // Stops the test before the empty optional would be dereferenced below.
        ASSERT_TRUE(Object) << Case.Name;
        // A new record per case, so that a key not taken shows up as the default.
        FAppearance A;
        A.FromJson(*Object);
        if (Case.Field != nullptr)
        {
            EXPECT_EQ(A.*Case.Field, Case.Expected) << Case.Name;
        }
        EXPECT_EQ(A.Enabled, Case.bEnabled) << Case.Name;
    }
}

TEST(KorvathRcsAppearance, ToJsonListsTheVersionAndTheNineFieldsInOrderAndReadsBack)
{
    const FAppearance Changed = MakeChanged();
    const FJsonObject Object = Changed.ToJson();
    const std::vector<std::string> Expected = {"schemaVersion", "Enabled", "GroundInteraction", "Density",
                                               "Width",         "Length",  "AirLifetime",       "GroundLifetime",
                                               "Turbulence",    "Quality"};
    // Compares the order as well as the names, since the lists are equal only element by element.
    EXPECT_EQ(Object.GetKeys(), Expected);
    // Starts at a value other than the expected one, as does the flag below, so a getter that
    // wrote nothing could not pass.
    std::int32_t Version = 0;
    EXPECT_TRUE(Object.TryGetInt32Field("schemaVersion", Version));
    EXPECT_EQ(Version, 1);
    bool bGround = true;
    EXPECT_TRUE(Object.TryGetBoolField("GroundInteraction", bGround));
    EXPECT_FALSE(bGround);
    double Length = 0.0;
    EXPECT_TRUE(Object.TryGetNumberField("Length", Length));
    // Every float converts to double exactly, so equality is a fair test here.
    EXPECT_EQ(Length, static_cast<double>(2.5f));

    FAppearance Read;
    // Goes through text rather than handing the object over directly, so the written digits must
    // be enough to restore floats such as 3.3f exactly.
    Read.FromJson(*FJson::ParseObject(FJson::Write(Object)));
    EXPECT_EQ(Read, Changed) << "through the written text";
}
} // namespace
