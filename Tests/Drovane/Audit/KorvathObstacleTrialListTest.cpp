/*
 * Checks how a typed audit mode becomes a list of trials. The builder answers with trials, with
 * the message of a failed check, or with neither for the overview mode, so an empty trial list
 * alone does not mean an error. The cases cover the full list, single trials with their settings,
 * refused modes and the overview.
 */
#include "Drovane/Audit/KorvathObstacleTrialList.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
constexpr const char* StageMessage = "Stage mode must name a recoverable sector 0..15 except the open gap 9";
} // namespace

TEST(KorvathObstacleTrialList, AllGivesEveryRecoverableSectionThenBothGapRuns)
{
    for (const char* Mode : {"All", "all", "ALL"})
    {
        const FKorvathObstacleTrialList List = BuildObstacleTrialList(Mode);
        EXPECT_TRUE(List.FailedCheck.empty()) << Mode;
        // Fifteen stages and two gap runs make 17. This is an ASSERT because the lines below index
        // up to 16.
        ASSERT_EQ(List.Trials.size(), 17u) << Mode;
        std::int32_t Expected = 0;
        for (std::size_t Index = 0; Index < 15; ++Index, ++Expected)
        {
            // Steps over the gap sector: indexes 0 to 8 match sectors 0 to 8, index 9 moves on to
            // sector 10, and index 14 ends at sector 15.
            Expected += Expected == 9 ? 1 : 0;
            const FKorvathObstacleTrial& Trial = List.Trials[Index];
            EXPECT_EQ(Trial.Name, "Stage" + std::to_string(Expected)) << Mode;
            EXPECT_EQ(Trial.Sector, Expected) << Mode;
            EXPECT_FALSE(Trial.bGap || Trial.bRcs) << Trial.Name;
        }
        EXPECT_EQ(List.Trials[15].Name, "GapNoRcs");
        EXPECT_TRUE(List.Trials[15].bGap && !List.Trials[15].bRcs);
        EXPECT_EQ(List.Trials[16].Name, "GapRcs");
        EXPECT_TRUE(List.Trials[16].bGap && List.Trials[16].bRcs);
    }
}

TEST(KorvathObstacleTrialList, SingleTrialModesIgnoreCaseAndKeepTheNameAsTyped)
{
    struct FCase
    {
        const char* Mode;
        std::int32_t Sector;
        bool bGap;
        bool bRcs;
        double RequiredRouteProgressM;
    };
    // Both gap runs use sector 8, the one before the gap, and require no route progress. Among the
    // stages shown, 1, 6 and 14 have distances of their own and the others need 3 m. The number
    // may carry a sign or a fraction, which is cut off, so 13.9 gives 13; a leading zero does not
    // mean octal, so 010 gives 10.
    const FCase Cases[] = {
        {"gaprcs", 8, true, true, 0.0},      {"GapRcs", 8, true, true, 0.0},       {"GAPNORCS", 8, true, false, 0.0},
        {"STAGE3", 3, false, false, 3.0},    {"Stage0", 0, false, false, 3.0},     {"stage1", 1, false, false, 19.0},
        {"Stage6", 6, false, false, 12.0},   {"Stage14", 14, false, false, 15.0},  {"Stage15", 15, false, false, 3.0},
        {"Stage+13", 13, false, false, 3.0}, {"Stage13.9", 13, false, false, 3.0}, {"Stage-0", 0, false, false, 3.0},
        {"Stage010", 10, false, false, 3.0},
    };
    for (const FCase& Case : Cases)
    {
        const FKorvathObstacleTrialList List = BuildObstacleTrialList(Case.Mode);
        EXPECT_TRUE(List.FailedCheck.empty()) << Case.Mode;
        ASSERT_EQ(List.Trials.size(), 1u) << Case.Mode;
        const FKorvathObstacleTrial& Trial = List.Trials[0];
        EXPECT_EQ(Trial.Name, Case.Mode);
        EXPECT_EQ(Trial.Sector, Case.Sector) << Case.Mode;
        EXPECT_EQ(Trial.bGap, Case.bGap) << Case.Mode;
        EXPECT_EQ(Trial.bRcs, Case.bRcs) << Case.Mode;
        EXPECT_EQ(Trial.RequiredRouteProgressM, Case.RequiredRouteProgressM) << Case.Mode;
        EXPECT_EQ(Trial.TargetSpeedMps, 1.2) << Case.Mode;
        EXPECT_EQ(Trial.TimeoutSeconds, 30.0) << Case.Mode;
    }
}

TEST(KorvathObstacleTrialList, UnreadableModesGiveNoTrialAndTheirFailedCheck)
{
    struct FCase
    {
        const char* Mode;
        const char* Message;
    };
    // A mode that starts with Stage gets the stage message whether its number is malformed, out of
    // range or the gap; anything else is an unknown mode. The twenty-digit number is too large for
    // a 32-bit sector and must be refused, not wrapped into 0..15. GapRcs2 shows that gap modes
    // must match in full.
    const FCase Cases[] = {
        {"Stage9", StageMessage},
        {"Stage16", StageMessage},
        {"Stage-1", StageMessage},
        {"Stagex", StageMessage},
        {"Stage", StageMessage},
        {"Stage.", StageMessage},
        {"Stage1.2.3", StageMessage},
        {"Stage 3", StageMessage},
        {"Stage99999999999999999999", StageMessage},
        {"Stage+", StageMessage},
        {"Gap", "Unknown obstacle audit mode"},
        {"", "Unknown obstacle audit mode"},
        {"Everything", "Unknown obstacle audit mode"},
        {"GapRcs2", "Unknown obstacle audit mode"},
    };
    for (const FCase& Case : Cases)
    {
        const FKorvathObstacleTrialList List = BuildObstacleTrialList(Case.Mode);
        EXPECT_TRUE(List.Trials.empty()) << Case.Mode;
        EXPECT_EQ(List.FailedCheck, Case.Message) << Case.Mode;
    }
}

TEST(KorvathObstacleTrialList, OverviewTakesTheCapturesOnly)
{
    for (const char* Mode : {"Overview", "overview"})
    {
        // No trials and no failed check together make this a valid request, unlike an unknown
        // mode, which also has no trials but names its failure.
        const FKorvathObstacleTrialList List = BuildObstacleTrialList(Mode);
        EXPECT_TRUE(List.Trials.empty()) << Mode;
        EXPECT_TRUE(List.FailedCheck.empty()) << Mode;
    }
}
