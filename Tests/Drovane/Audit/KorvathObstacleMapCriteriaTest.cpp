/*
 * Fixes the pass limits of three yes-or-no rules for the course: the jump gap, the stone bank and
 * the rut. Each table holds values just inside and just outside a limit and calls the rule with
 * plain numbers, so no world is needed.
 */
#include "Drovane/Audit/KorvathObstacleMapCriteria.h"

#include <gtest/gtest.h>

TEST(KorvathObstacleMapCriteria, JumpGapIsTenMetresWithinAMillimetreBeforeALongerLanding)
{
    struct FCase
    {
        const char* Name;
        bool bFound;
        double LengthM;
        double LandingLengthM;
        bool bUsable;
    };
    // An error of 0.5 mm passes and one of 2 mm fails in either direction. The landing must be
    // longer than 8 m, so exactly 8 fails, and good lengths do not help when no gap was found.
    const FCase Cases[] = {
        {"the built gap", true, 10.0, 17.0, true},           {"half a millimetre long", true, 10.0005, 17.0, true},
        {"two millimetres long", true, 10.002, 17.0, false}, {"two millimetres short", true, 9.998, 17.0, false},
        {"landing of exactly 8 m", true, 10.0, 8.0, false},  {"no gap segment", false, 10.0, 17.0, false},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(IsUsableJumpGap(Case.bFound, Case.LengthM, Case.LandingLengthM), Case.bUsable) << Case.Name;
    }
}

TEST(KorvathObstacleMapCriteria, StoneBankNeedsRockOnBothEdgesAtThirtyDegrees)
{
    struct FCase
    {
        const char* Name;
        std::int32_t LowKind;
        std::int32_t HighKind;
        double Degrees;
        bool bPasses;
    };
    // The angle is signed, so -30 fails although its size is right.
    const FCase Cases[] = {
        {"rock both sides", 3, 3, 30.0, true},       {"dirt on the high edge", 3, 1, 30.0, false},
        {"dirt on the low edge", 1, 3, 30.0, false}, {"0.6 degrees steep", 3, 3, 30.6, true},
        {"0.7 degrees flat", 3, 3, 29.3, false},     {"banked the other way", 3, 3, -30.0, false},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(IsStoneBankCrossSection(Case.LowKind, Case.HighKind, Case.Degrees), Case.bPasses) << Case.Name;
    }
}

TEST(KorvathObstacleMapCriteria, RutIsAmberAndDeeperThanThirtyFiveMillimetres)
{
    struct FCase
    {
        const char* Name;
        std::int32_t Kind;
        double DepthM;
        bool bPasses;
    };
    // The depth limit is strict: 0.035 fails and 0.036 passes. The sand bed is deep enough and
    // fails on its kind alone.
    const FCase Cases[] = {
        {"the built rut", 10, 0.05, true},
        {"exactly 35 mm", 10, 0.035, false},
        {"36 mm", 10, 0.036, true},
        {"sand bed", 4, 0.05, false},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(IsRecessedRut(Case.Kind, Case.DepthM), Case.bPasses) << Case.Name;
    }
}
