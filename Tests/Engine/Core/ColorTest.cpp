/*
 * Checks the conversions between 8-bit colours and linear floats, with and without the sRGB curve,
 * then the clamping, rounding and text forms. All 256 channel values must survive the trip to
 * linear and back, and chosen points pin the curve itself, which a round trip alone would not.
 */
#include "Engine/Core/Color.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Color, EightBitSrgbSurvivesTheLinearRoundTrip)
{
    for (int Value = 0; Value < 256; ++Value)
    {
        const uint8_t Channel = static_cast<uint8_t>(Value);
        // Green runs down while the others run up, so green never equals them and a mix-up with it
        // shows.
        const FColor Original(Channel, static_cast<uint8_t>(255 - Value), Channel, Channel);
        const FLinearColor Linear(Original);
        EXPECT_EQ(Linear.ToFColor(true), Original) << "value " << Value;
        EXPECT_EQ(Original.ReinterpretAsLinear().ToFColor(false), Original) << "value " << Value;
    }
}

TEST(Color, SrgbCurveReferencePoints)
{
    struct FCase
    {
        const char* Name;
        uint8_t Encoded;
        double Linear;
    };
    // Linear values of the standard curve, worked out by hand from its two pieces.
    const FCase Cases[] = {
        {"black", 0, 0.0},
        {"white", 255, 1.0},
        {"linear toe", 10, 10.0 / 255.0 / 12.92},
        {"first power step", 11, std::pow((11.0 / 255.0 + 0.055) / 1.055, 2.4)},
        {"mid grey", 128, 0.21586050011389926},
        {"light", 200, 0.5775804404296506},
    };
    for (const FCase& Case : Cases)
    {
        const FLinearColor Linear(FColor(Case.Encoded, Case.Encoded, Case.Encoded, 255));
        EXPECT_NEAR(Linear.R, Case.Linear, 1e-7) << Case.Name;
        EXPECT_EQ(Linear.A, 1.0f) << Case.Name;
    }
    // Linear one half is about 0.7354 once encoded: 187.52 rounds to 188.
    EXPECT_EQ(FLinearColor(0.5f, 0.5f, 0.5f, 0.5f).ToFColor(true), FColor(188, 188, 188, 128))
        << "alpha takes no curve";
    EXPECT_EQ(FLinearColor(0.5f, 0.5f, 0.5f, 0.5f).ToFColor(false), FColor(128, 128, 128, 128));
}

TEST(Color, QuantisationClampsOutOfRangeChannels)
{
    // Negative and NaN channels become 0, and values above one become 255, alpha included.
    EXPECT_EQ(FLinearColor(2.0f, -1.0f, std::nanf(""), 1.5f).ToFColor(true), FColor(255, 0, 0, 255));
    EXPECT_EQ(FLinearColor(1.0f, 0.65f, 0.5f, 1.0f).ToFColor(false), FColor(255, 166, 128, 255));
    EXPECT_EQ(FColor(255, 166, 128, 7).ToString(), "(R=255,G=166,B=128,A=7)");
    EXPECT_EQ(FColor(255, 166, 128, 7).ToHex(), "FFA68007");
    // Alpha goes in the top byte here, while the hex text above puts it last.
    EXPECT_EQ(FColor(1, 2, 3, 4).ToPackedARGB(), 0x04010203u);
    EXPECT_EQ(FLinearColor(0.25f, 1.0f, 0.0f, 1.0f).ToString(), "(R=0.250000,G=1.000000,B=0.000000,A=1.000000)");
}
