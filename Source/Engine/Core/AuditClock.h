// The clock that unattended runs time their waits and limits by. A run with a fixed frame rate simulates a fixed
// time per frame however long the frame takes to compute, so its clock is the sum of the frame deltas since
// start-up: a slow software renderer stretches such a run instead of failing its limits or cutting its waits short.
// Without a fixed rate the clock is the high-resolution wall clock.
#pragma once

struct FAuditClock
{
    // Seconds since an arbitrary origin that never goes back: the summed fixed frame deltas, or FPlatformTime.
    // Game thread.
    static double Seconds();

    // The application's frame loop says, before its first frame, whether frames have a fixed delta; this restarts
    // the sum at 0.
    static void Start(bool bFixedFrameRate);
    // Adds one frame's delta (seconds) to the sum in a fixed-rate run; the loop calls it at the start of every
    // frame, before the tick. A non-finite or negative delta is ignored, and nothing is added without a fixed rate.
    static void AdvanceFrame(double DeltaSeconds);

    static bool IsFixedFrameRate();
};
