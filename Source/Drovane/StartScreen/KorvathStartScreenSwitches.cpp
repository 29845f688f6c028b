/*
 * Turns the command line into one plain struct: each prefix, path or track id is looked up as a
 * value and each test or skip switch as a flag. Every call reads the command line anew and keeps
 * nothing, so the caller holds the result. Values and combinations of switches are passed on as
 * given, without a check.
 */
#include "Drovane/StartScreen/KorvathStartScreenSwitches.h"

#include "Engine/Core/CommandLine.h"

FKorvathStartScreenSwitches ReadKorvathStartScreenSwitches()
{
    FKorvathStartScreenSwitches S;
    S.ReportPrefix = FCommandLine::Value("KorvathStartScreenReport");
    S.CapturePrefix = FCommandLine::Value("KorvathStartScreenCapture");
    S.bFadeTest = FCommandLine::HasFlag("KorvathStartScreenFadeTest");
    S.bStartScreenHoldTest = FCommandLine::HasFlag("KorvathStartScreenHoldTest");
    S.bSelectionTest = FCommandLine::HasFlag("KorvathTrackSelectionTest");
    S.bSelectionInputTest = FCommandLine::HasFlag("KorvathTrackSelectionInputTest");
    S.bSelectionHoldTest = FCommandLine::HasFlag("KorvathTrackSelectionHoldTest");
    S.bObstacleCourseTest = FCommandLine::HasFlag("KorvathObstacleCourseTest");
    S.bSkipIntro = FCommandLine::HasFlag("KorvathSkipIntro");
    S.Test = FCommandLine::Value("KorvathTest");
    S.Profile = FCommandLine::Value("KorvathProfile");
    S.TestTrack = FCommandLine::Value("KorvathTestTrack");
    S.ProfileTrack = FCommandLine::Value("KorvathProfileTrack");
    return S;
}
