/*
 * Reads the four environment switches from the command line into one record; the flag becomes a
 * bool, the values stay optional.
 */
#include "Drovane/Environment/KorvathEnvironmentSwitches.h"

#include "Engine/Core/CommandLine.h"

FKorvathEnvironmentSwitches ReadKorvathEnvironmentSwitches()
{
    FKorvathEnvironmentSwitches S;
    S.Hour = FCommandLine::Value<double>("KorvathHour");
    S.bSaveEnvironment = FCommandLine::HasFlag("KorvathSaveEnvironment");
    S.Test = FCommandLine::Value("KorvathTest");
    S.SettingsOverride = FCommandLine::Value("KorvathEnvironmentSettings");
    return S;
}
