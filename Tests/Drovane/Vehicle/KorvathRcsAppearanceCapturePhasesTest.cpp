/*
 * Tests how the capture phase due at a given time is chosen from a bit mask of phases already
 * taken, and how a phase index turns into a screenshot path.
 */
#include "Drovane/Vehicle/KorvathRcsAppearanceCapturePhases.h"

#include <gtest/gtest.h>

TEST(KorvathRcsAppearanceCapturePhases, DuePhaseIsTheFirstUntakenOneByTime)
{
    struct FCase
    {
        double Seconds;
        std::uint32_t Taken;
        std::optional<std::int32_t> Expected;
    };
    // Bit n of the mask marks phase n as taken: 3 covers phases 0 and 1, so 2 comes next, and 31
    // covers all five.
    const FCase Cases[] = {
        {6.29, 0u, std::nullopt},
        {6.3, 0u, 0},
        {6.74, 1u, std::nullopt},
        {6.75, 1u, 1},
        // A late tick takes the overdue phases one by one, in order.
        {9.6, 1u, 1},
        {9.6, 3u, 2},
        {9.6, 15u, 4},
        {9.6, 31u, std::nullopt},
        // The panel opened at 6.4 s lets the first capture through only.
        {6.4, 1u, std::nullopt},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(GetDueRcsAppearanceCapture(Case.Seconds, Case.Taken), Case.Expected)
            << Case.Seconds << " s, mask " << Case.Taken;
    }
}

TEST(KorvathRcsAppearanceCapturePhases, ScreenshotsAreNamedAfterTheCapturePath)
{
    const char* const Names[] = {"Early", "Envelope", "Residual", "Fade", "Clear"};
    for (std::int32_t Index = 0; Index < 5; ++Index)
    {
        EXPECT_EQ(GetRcsAppearanceCapturePath("T/gas.png", Index), std::string("T/gas_") + Names[Index] + ".png");
    }
    // With no extension in the path, .png is added after the suffix.
    EXPECT_EQ(GetRcsAppearanceCapturePath("T/shots/gas", 4), "T/shots/gas_Clear.png");
}
