// The program's request to end: any thread asks, the frame loop polls it and ends the run with the exit code.
#pragma once

#include <cstdint>

// An ordinary request lets the frame in progress finish and the shutdown run (saves included); a forced one asks
// the loop to stop at once. The first ordinary request fixes the code; a forced request replaces a pending
// ordinary one, and the first forced request is final.
struct FExitRequest
{
    // True when this request took effect.
    static bool RequestExit(std::int32_t ExitCode, bool bForce = false);

    static bool IsExitRequested();
    static bool IsForced();
    // The code of the request in force; 0 while none is pending.
    static std::int32_t GetExitCode();

    // Clears the request (a new run, or a test).
    static void Reset();
};
