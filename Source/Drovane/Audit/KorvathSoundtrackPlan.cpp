/*
 * Turns the cue's playback position, fed in frame by frame, into one-time orders for levels and
 * thrusters and a standing order to record, with three flags remembering the progress.
 */
#include "Drovane/Audit/KorvathSoundtrackPlan.h"

#include <cmath>

FKorvathMixWindow::FStep FKorvathMixWindow::Advance(double PositionSeconds, bool bWithRcs)
{
    FStep Step;
    if (!std::isfinite(PositionSeconds))
    {
        return Step;
    }
    if (!bMixWindowEntered)
    {
        if (PositionSeconds < EnterFromSeconds || PositionSeconds > EnterToSeconds)
        {
            return Step;
        }
        bMixWindowEntered = true;
    }
    if (PositionSeconds < RestartSeconds)
    {
        return Step;
    }
    if (!bMixLevelsApplied && PositionSeconds >= LevelsSeconds)
    {
        bMixLevelsApplied = true;
        Step.bApplyLevels = true;
    }
    if (bWithRcs && !bRcsStarted)
    {
        if (PositionSeconds < LevelsSeconds)
        {
            return Step;
        }
        bRcsStarted = true;
        Step.bStartRcs = true;
    }
    // A jump from 24.10 to 24.90 s gives all three orders in one step.
    Step.bStartRecording = PositionSeconds >= RecordSeconds;
    return Step;
}
