// The environment's command-line switches, read once when the actor is made: the starting hour, the save at start and
// a self-test's own settings file. A value the line does not give is empty.
#pragma once

#include <optional>
#include <string>

struct FKorvathEnvironmentSwitches
{
    std::optional<double> Hour;                  // KorvathHour, hours
    bool bSaveEnvironment = false;               // KorvathSaveEnvironment
    std::optional<std::string> Test;             // KorvathTest, the scripted run's profile
    std::optional<std::string> SettingsOverride; // KorvathEnvironmentSettings, a settings file for a scripted run
};

FKorvathEnvironmentSwitches ReadKorvathEnvironmentSwitches();
