/*
 * Feeds lists of playback positions, one per frame, to FKorvathMixWindow and checks at which frame
 * it asks for the mix levels, the thrusters and the recording. Play keeps one window for a whole
 * list, because what a frame triggers depends on the frames before it, and reduces the steps to
 * three frame numbers that the table compares.
 */
#include "Drovane/Audit/KorvathSoundtrackPlan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
struct FFrameResult
{
    int LevelsFrame = -1;    // index of the frame that applied the levels; -1 = none
    int RcsFrame = -1;       // ... that started the thrusters
    int RecordingFrame = -1; // ... the first that may start the recording
};

FFrameResult Play(const std::vector<double>& Positions, bool bWithRcs)
{
    FKorvathMixWindow Window;
    FFrameResult Result;
    for (int Frame = 0; Frame < static_cast<int>(Positions.size()); ++Frame)
    {
        const FKorvathMixWindow::FStep Step = Window.Advance(Positions[static_cast<std::size_t>(Frame)], bWithRcs);
        // Levels and thrusters may each be signalled once per window. EXPECT is used because the
        // ASSERT macros can't be used in a function that returns a value.
        EXPECT_FALSE(Step.bApplyLevels && Result.LevelsFrame >= 0) << "levels applied twice";
        EXPECT_FALSE(Step.bStartRcs && Result.RcsFrame >= 0) << "thrusters started twice";
        if (Step.bApplyLevels)
        {
            Result.LevelsFrame = Frame;
        }
        if (Step.bStartRcs)
        {
            Result.RcsFrame = Frame;
        }
        // Unlike the other two signals, this one may be repeated on later frames, so only the
        // first is kept.
        if (Step.bStartRecording && Result.RecordingFrame < 0)
        {
            Result.RecordingFrame = Frame;
        }
    }
    return Result;
}
} // namespace

TEST(KorvathSoundtrackPlan, MixWindowStartsTheRecordingAtTheFirstFrameAtOrAfterItsTimeHoweverSlowTheFrames)
{
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    struct FCase
    {
        const char* Name;
        std::vector<double> Positions; // s into the cue, one per frame
        bool bWithRcs;
        FFrameResult Expected;
    };
    // The first rows put frames just either side of each threshold: 24.34 s is too early for the
    // levels and 24.36 s is not, and likewise 24.74 s and 24.76 s for the recording. Starting at
    // 24.6 s yields nothing at all, because the window must first see a position near the restart;
    // after 24.2 s, a jump to 26.0 s triggers everything in one frame.
    const FCase Cases[] = {
        {"60 fps", {23.99, 24.1, 24.34, 24.36, 24.5, 24.74, 24.76, 24.8}, false, {3, -1, 6}},
        {"60 fps with thrusters", {23.99, 24.1, 24.34, 24.36, 24.5, 24.74, 24.76}, true, {3, 3, 6}},
        // A slow frame lands past 25 s: the recording starts there rather than never.
        {"4 fps", {24.0, 24.25, 24.5, 25.1}, true, {2, 2, 3}},
        {"one frame inside, the next far out", {24.2, 26.0}, true, {1, 1, 1}},
        {"stale position before the window", {150.0, 3.0, 23.5, 24.4, 24.8}, false, {3, -1, 4}},
        {"never seen near the restart", {24.6, 24.8, 25.5}, false, {-1, -1, -1}},
        {"reports of no position", {-24.0, NaN, 24.1, 24.9}, false, {3, -1, 3}},
        {"entered early, waits for the restart time", {23.98, 23.99, 24.8}, false, {2, -1, 2}},
    };
    for (const FCase& Case : Cases)
    {
        const FFrameResult Result = Play(Case.Positions, Case.bWithRcs);
        EXPECT_EQ(Result.LevelsFrame, Case.Expected.LevelsFrame) << Case.Name;
        EXPECT_EQ(Result.RcsFrame, Case.Expected.RcsFrame) << Case.Name;
        EXPECT_EQ(Result.RecordingFrame, Case.Expected.RecordingFrame) << Case.Name;
    }
}
