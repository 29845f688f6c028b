// The start screen's command-line switches, read once when its controller begins play: the unattended runs that
// skip the presentation, the self-tests of the welcome and the selector, their evidence and screenshots, and the
// track a scripted run asks for. A value the line does not give is empty; a present value may be empty.
#pragma once

#include <optional>
#include <string>

struct FKorvathStartScreenSwitches
{
    std::optional<std::string> ReportPrefix;  // KorvathStartScreenReport, path prefix of the evidence files
    std::optional<std::string> CapturePrefix; // KorvathStartScreenCapture, path prefix of the screenshots
    bool bFadeTest = false;                   // KorvathStartScreenFadeTest
    bool bStartScreenHoldTest = false;        // KorvathStartScreenHoldTest
    bool bSelectionTest = false;              // KorvathTrackSelectionTest
    bool bSelectionInputTest = false;         // KorvathTrackSelectionInputTest
    bool bSelectionHoldTest = false;          // KorvathTrackSelectionHoldTest
    bool bObstacleCourseTest = false;         // KorvathObstacleCourseTest
    bool bSkipIntro = false;                  // KorvathSkipIntro
    std::optional<std::string> Test;          // KorvathTest, the scripted run's profile
    std::optional<std::string> Profile;       // KorvathProfile, the profiler's output path
    std::optional<std::string> TestTrack;     // KorvathTestTrack, the scripted run's track id
    std::optional<std::string> ProfileTrack;  // KorvathProfileTrack, the profiled run's track id
};

FKorvathStartScreenSwitches ReadKorvathStartScreenSwitches();
