/*
 * Steps the weather sequence through simulated time and records when each step is reported, then
 * checks the fog and dust switches belonging to each step. Advance receives the total elapsed
 * seconds, not a frame delta, and returns a step number only on the frame where that step begins.
 */
#include "Drovane/Environment/KorvathWeatherSequence.h"

#include <gtest/gtest.h>

#include <vector>

TEST(KorvathWeatherSequence, AppliesFiveStepsAtFiveSecondIntervalsThenHolds)
{
    struct FApplied
    {
        double Seconds;
        std::int32_t Step;
    };
    FKorvathWeatherSequence Sequence;
    std::vector<FApplied> Applied;
    float Seconds = 0.0f;
    // 240 frames of 0.125 s make 30 s, ten more than the last step needs, so a repeat or wrap
    // after 20 s would be recorded. Sums of 0.125 are exact in binary, which allows exact
    // comparison of the times.
    for (int Frame = 0; Frame < 240; ++Frame)
    {
        Seconds += 0.125f;
        // The condition tests whether the optional holds a value, so step 0 counts as well.
        if (const std::optional<std::int32_t> Step = Sequence.Advance(Seconds))
        {
            Applied.push_back({Seconds, *Step});
        }
    }
    const FApplied Expected[] = {{0.125, 0}, {5.0, 1}, {10.0, 2}, {15.0, 3}, {20.0, 4}};
    ASSERT_EQ(Applied.size(), std::size(Expected));
    for (std::size_t Index = 0; Index < Applied.size(); ++Index)
    {
        EXPECT_EQ(Applied[Index].Seconds, Expected[Index].Seconds) << Index;
        EXPECT_EQ(Applied[Index].Step, Expected[Index].Step) << Index;
    }
    EXPECT_EQ(Sequence.SequenceMask, FKorvathWeatherSequence::CompleteMask);
    // 31 is 1 + 2 + 4 + 8 + 16, the five low bits set.
    EXPECT_EQ(Sequence.SequenceMask, 31);
    EXPECT_EQ(Sequence.SequenceStep, 4);
}

TEST(KorvathWeatherSequence, StepsSwitchFogAndDustInTurn)
{
    const FKorvathWeatherSequenceStep Expected[] = {
        {true, true}, {false, true}, {false, false}, {true, false}, {true, true}};
    // Expected is indexed by Step, so a change to StepCount needs a matching change in the rows
    // above.
    for (std::int32_t Step = 0; Step < FKorvathWeatherSequence::StepCount; ++Step)
    {
        const FKorvathWeatherSequenceStep Switches = FKorvathWeatherSequence::GetStep(Step);
        EXPECT_EQ(Switches.bFogEnabled, Expected[Step].bFogEnabled) << Step;
        EXPECT_EQ(Switches.bDustEnabled, Expected[Step].bDustEnabled) << Step;
    }
}
