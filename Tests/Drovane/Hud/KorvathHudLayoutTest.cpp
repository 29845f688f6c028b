/*
 * Checks the HUD's pure calculations with tables of inputs and results, without a HUD or a canvas.
 * The first half covers the panel grid made from a canvas size and the font size; the second
 * covers how numbers and texts are formatted.
 */
#include "Drovane/Hud/KorvathHudLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

TEST(KorvathHudLayout, GridScalesWithCanvasHeightWithinItsClamp)
{
    struct FCase
    {
        const char* Name;
        int SizeX;
        int SizeY;
        double Scale;
        double Right;
        double MotionTop;
    };
    // The scale is height / 1080, held between 0.65 and 1.8; heights 702 and 1944 hit these limits
    // exactly. The motion top is 318 units or the place that centres a block of 562 units,
    // whichever is lower on the screen: at 2160 that is 574.2 against 572.4, at 1944 it is 466.2
    // against 572.4.
    const FCase Cases[] = {
        {"full HD", 1920, 1080, 1.0, 1532.0, 318.0},
        {"720p", 1280, 720, 720.0 / 1080.0, 1280.0 - 388.0 * 720.0 / 1080.0, 318.0 * 720.0 / 1080.0},
        {"short canvas clamps low", 1024, 600, 0.65, 1024.0 - 388.0 * 0.65, 206.7},
        {"4K clamps high", 3840, 2160, 1.8, 3840.0 - 388.0 * 1.8, (2160.0 - 562.0 * 1.8) / 2.0},
        {"lowest unclamped height", 1200, 702, 0.65, 1200.0 - 388.0 * 0.65, 318.0 * 0.65},
        {"highest unclamped height", 3000, 1944, 1.8, 3000.0 - 388.0 * 1.8, 318.0 * 1.8},
        {"tall canvas centres the panel", 1920, 2400, 1.8, 1920.0 - 388.0 * 1.8, 694.2},
    };
    for (const FCase& Case : Cases)
    {
        const FKorvathHudLayout Layout = FKorvathHudLayout::Make(Case.SizeX, Case.SizeY);
        EXPECT_NEAR(Layout.Scale, Case.Scale, 1e-12) << Case.Name;
        EXPECT_NEAR(Layout.Margin, 28.0 * Case.Scale, 1e-9) << Case.Name;
        EXPECT_NEAR(Layout.Width, 360.0 * Case.Scale, 1e-9) << Case.Name;
        EXPECT_NEAR(Layout.Right, Case.Right, 1e-9) << Case.Name;
        EXPECT_NEAR(Layout.BarWidth, 328.0 * Case.Scale, 1e-9) << Case.Name;
        EXPECT_NEAR(Layout.MotionPanelTop(), Case.MotionTop, 1e-9) << Case.Name;
    }
}

TEST(KorvathHudLayout, ColumnWidthEndsSixteenUnitsBeforeThePanelEdge)
{
    const FKorvathHudLayout Layout = FKorvathHudLayout::Make(1920, 1080);
    // The left column: 372 less the start at 46 leaves 326.
    EXPECT_DOUBLE_EQ(Layout.ColumnMaxWidth(46.0), 28.0 + 360.0 - 16.0 - 46.0);
    EXPECT_DOUBLE_EQ(Layout.ColumnMaxWidth(1548.0), 1532.0 + 360.0 - 16.0 - 1548.0);
    // Past the column's end the width never drops below one pixel.
    EXPECT_DOUBLE_EQ(Layout.ColumnMaxWidth(900.0), 1.0);
    // The centre line belongs to the right column, measured from that column's start.
    EXPECT_DOUBLE_EQ(Layout.ColumnMaxWidth(960.0), 1532.0 + 360.0 - 16.0 - 960.0);
}

TEST(KorvathHudLayout, FontSizeRoundsHalfUpWithAFloorOfEight)
{
    struct FCase
    {
        double Size;
        double Scale;
        int Expected;
    };
    // The rows fit 26 pixels per unit: 2.1 * 26 = 54.6 gives 55, and 0.65 * 1.8 * 26 = 30.42 gives
    // 30. 0.2 * 26 = 5.2 is raised to 8.
    const FCase Cases[] = {{0.3, 1.0, 8},   {0.2, 1.0, 8},   {0.5, 1.0, 13},  {2.1, 1.0, 55},
                           {0.56, 1.0, 15}, {0.65, 1.8, 30}, {0.45, 0.65, 8}, {0.25, 1.0, 8}};
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(HudFontSize(Case.Size, Case.Scale), Case.Expected) << Case.Size << " at " << Case.Scale;
    }
}

TEST(KorvathHudLayout, NumbersBelowTheLastDecimalShowAsPlainZero)
{
    struct FCase
    {
        double Value;
        int Decimals;
        bool bSigned;
        const char* Expected;
    };
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    // A value up to half of the last decimal becomes "0" without sign or decimals: 0.05 at one
    // decimal does, 0.06 does not. Other values keep their decimals, as 12.0 shows.
    const FCase Cases[] = {
        {0.004, 2, false, "0"},     {-0.3, 0, false, "0"},     {0.05, 1, true, "0"},       {0.06, 1, true, "+0.1"},
        {-11.6, 0, false, "-12"},   {-0.0, 1, true, "0"},      {NaN, 2, false, "0"},       {-0.004, 2, true, "0"},
        {-0.051, 1, false, "-0.1"}, {2.345, 2, false, "2.35"}, {3000.0, 0, true, "+3000"}, {12.0, 1, false, "12.0"},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(FormatHudNumber(Case.Value, Case.Decimals, Case.bSigned), Case.Expected)
            << Case.Value << " with " << Case.Decimals << (Case.bSigned ? " signed" : "");
    }
    EXPECT_EQ(ZeroBelowHudPrecision(0.4, 0), 0.0);
    // A value that is large enough comes back unrounded; rounding is left to the formatting.
    EXPECT_EQ(ZeroBelowHudPrecision(0.6, 0), 0.6);
    EXPECT_EQ(ZeroBelowHudPrecision(NaN, 0), 0.0);
}

TEST(KorvathHudLayout, TextFormatFillsPlacesInOrderAndNeverReadsPastItsArguments)
{
    struct FCase
    {
        const char* Name;
        const char* Format;
        std::string Expected;
    };
    // An unknown directive uses up no argument, so the %s after %f and %x still gets the first
    // one, 12.
    const FCase Cases[] = {
        {"strings and counts", "FRENO %s%% | %s °C | ABS %d", "FRENO 12% | 340 °C | ABS 2"},
        {"missing arguments leave empty places", "%s %s %s %s", "12 340 2 "},
        {"unknown directives stay", "%f %x %s", "%f %x 12"},
        {"trailing percent stays", "100%", "100%"},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(FormatHudText(Case.Format, {"12", "340", "2"}), Case.Expected) << Case.Name;
    }
}
