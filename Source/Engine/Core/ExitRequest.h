// The program's request to end: any thread asks, the frame loop polls it and ends the run with the exit code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// An ordinary request lets the frame in progress finish and the shutdown run (saves included); a forced one asks
// the loop to stop at once. The first ordinary request fixes the code; a forced request replaces a pending
// ordinary one, and the first forced request is final.
struct FExitRequest
{
    // True when this request took effect. Reason: why the run ends, for the program to tell the user; it is kept
    // when the request takes effect (and an empty one clears an earlier reason).
    static bool RequestExit(std::int32_t ExitCode, bool bForce = false, std::string_view Reason = {});
    // A failure found while the run ends (an unattended run cut short, seen during the shutdown): the run ends with
    // ExitCode and Reason in place of a success, whether or not an exit was requested; a request that already ends
    // with a non-zero code, or a forced one, is kept. True when it took effect.
    static bool FailEndingRun(std::int32_t ExitCode, std::string_view Reason);

    static bool IsExitRequested();
    static bool IsForced();
    // The code of the request in force; 0 while none is pending.
    static std::int32_t GetExitCode();
    // The reason of the request in force; empty when none was given.
    static std::string GetReason();

    // Clears the request (a new run, or a test).
    static void Reset();
};
