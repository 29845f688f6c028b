/*
 * Pins down the scalar math helpers at the inputs where they are easiest to get wrong: range ends,
 * ties, empty ranges and arcs that cross 180 degrees. Most tests run a table of named rows through
 * one helper, so a failure prints the row's name. The helpers are called as plain functions of
 * their arguments, and no test depends on another.
 */
#include "Engine/Core/CoreMath.h"

#include <gtest/gtest.h>

TEST(CoreMath, AngleHelpersStayInTheirHalfOpenRanges)
{
    struct FCase
    {
        const char* Name;
        double In;
        double UnwoundDegrees;
    };
    // Unwinding lands in the range above -180 up to and including 180, which is why -180 turns
    // into 180. For example 725 - 720 = 5, and -540 + 720 = 180.
    const FCase Cases[] = {
        {"zero", 0.0, 0.0},
        {"plus 180 stays", 180.0, 180.0},
        {"minus 180 flips", -180.0, 180.0},
        {"just past 180", 181.0, -179.0},
        {"full turns", 725.0, 5.0},
        {"negative turns", -725.0, -5.0},
        {"minus 540", -540.0, 180.0},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_DOUBLE_EQ(FMath::UnwindDegrees(Case.In), Case.UnwoundDegrees) << Case.Name;
        EXPECT_NEAR(FMath::UnwindRadians(FMath::DegreesToRadians(Case.In)),
                    FMath::DegreesToRadians(Case.UnwoundDegrees), 1e-12)
            << Case.Name;
    }
    // The plain difference is -340; unwound by a full turn it becomes the short way round, 20
    // degrees.
    EXPECT_DOUBLE_EQ(FMath::FindDeltaAngleDegrees(170.0, -170.0), 20.0);
    EXPECT_DOUBLE_EQ(FMath::FindDeltaAngleDegrees(-170.0, 170.0), -20.0);
}

TEST(CoreMath, WrapKeepsTheLowerEndAndDropsTheUpper)
{
    struct FCase
    {
        const char* Name;
        double X, Min, Max, Expected;
    };
    // The range includes Min and excludes Max, so -7 in -5 to 5 moves up by its width of 10 to 3.
    // The tiny negative is the hard row: -1e-20 + 360 rounds to exactly 360, the excluded end, and
    // must come out as 0.
    const FCase Cases[] = {
        {"inside", 2.5, 0.0, 10.0, 2.5},
        {"upper end wraps to lower", 10.0, 0.0, 10.0, 0.0},
        {"above", 23.0, 0.0, 10.0, 3.0},
        {"below", -1.0, 0.0, 10.0, 9.0},
        {"offset range", -7.0, -5.0, 5.0, 3.0},
        {"empty range", 3.0, 4.0, 4.0, 4.0},
        {"tiny negative", -1e-20, 0.0, 360.0, 0.0},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_DOUBLE_EQ(FMath::Wrap(Case.X, Case.Min, Case.Max), Case.Expected) << Case.Name;
    }
}

TEST(CoreMath, ClampAngleRespectsArcsAcrossTheWrap)
{
    struct FCase
    {
        const char* Name;
        double Angle, Min, Max, Expected;
    };
    // A Min above Max means an arc through 180, so 170 to -170 is 20 degrees wide. Outside it the
    // nearer end wins: 160 is 10 degrees from 170 and 30 from -170.
    const FCase Cases[] = {
        {"inside", 30.0, -10.0, 90.0, 30.0},
        {"past the upper end", 170.0, -10.0, 90.0, 90.0},
        {"past the lower end", -100.0, -10.0, 90.0, -10.0},
        {"inside an arc across 180", 175.0, 170.0, -170.0, 175.0},
        {"inside an arc across 180, other side", -175.0, 170.0, -170.0, -175.0},
        {"before an arc across 180", 160.0, 170.0, -170.0, 170.0},
        {"after an arc across 180", -160.0, 170.0, -170.0, -170.0},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_NEAR(FMath::ClampAngle(Case.Angle, Case.Min, Case.Max), Case.Expected, 1e-12) << Case.Name;
    }
}

TEST(CoreMath, InterpolationStepsTowardsTheTarget)
{
    // The step is a share of the remaining distance, 0.1 * 2 = 0.2 of 10. FInterpConstantTo below
    // moves by speed times time instead, 4 * 0.5 = 2.
    EXPECT_DOUBLE_EQ(FMath::FInterpTo(0.0, 10.0, 0.1, 2.0), 2.0);
    EXPECT_DOUBLE_EQ(FMath::FInterpTo(0.0, 10.0, 1.0, 5.0), 10.0) << "step fraction clamped to 1";
    EXPECT_DOUBLE_EQ(FMath::FInterpTo(3.0, 10.0, 0.1, 0.0), 10.0) << "no speed jumps to the target";
    EXPECT_DOUBLE_EQ(FMath::FInterpConstantTo(0.0, 10.0, 0.5, 4.0), 2.0);
    EXPECT_DOUBLE_EQ(FMath::FInterpConstantTo(0.0, -10.0, 0.5, 4.0), -2.0);
    EXPECT_DOUBLE_EQ(FMath::FInterpConstantTo(9.5, 10.0, 0.5, 4.0), 10.0) << "never overshoots";
}

TEST(CoreMath, RoundingAndRemainderFollowTheirDocumentedRules)
{
    EXPECT_EQ(FMath::RoundToInt(2.5), 3);
    // Halves round upwards, not away from zero, so -2.5 gives -2 while 2.5 gives 3.
    EXPECT_EQ(FMath::RoundToInt(-2.5), -2);
    EXPECT_EQ(FMath::FloorToInt(-0.5), -1);
    EXPECT_EQ(FMath::TruncToInt(-0.5), 0);
    EXPECT_DOUBLE_EQ(FMath::Remainder(190.0, 360.0), -170.0);
    EXPECT_DOUBLE_EQ(FMath::Remainder(180.0, 360.0), 180.0) << "ties go to the even multiple";
    // 540 / 360 is 1.5, halfway between 1 and 2; the even multiple 2 leaves 540 - 720 = -180.
    EXPECT_DOUBLE_EQ(FMath::Remainder(540.0, 360.0), -180.0) << "ties go to the even multiple";
    EXPECT_DOUBLE_EQ(FMath::Acos(1.0000000001), 0.0) << "argument clamped";
    EXPECT_DOUBLE_EQ(FMath::GetMappedRangeValueClamped(0.0, 10.0, 100.0, 200.0, 15.0), 200.0);
}
