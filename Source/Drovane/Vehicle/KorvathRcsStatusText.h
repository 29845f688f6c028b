// The thruster kit's multi-line status text for the settings panel, and the figures it shares with the RCS report.
// Plain functions over copies of the vehicle's records; game thread.
#pragma once

#include "Drovane/Shared/Records/KorvathRcsSettings.h"
#include "Drovane/Shared/Records/KorvathRcsState.h"

#include <string>

struct FKorvathRcsStatusInputs
{
    FKorvathRcsSettings Settings;
    FKorvathRcsState State; // the published copy
    bool bSimulationPaused = false;
    bool bFlightArmed = false; // the flight latch says flying
    std::string AutoRollLine;  // the automatic roll's long status line, in the current language
};

// s: with the fast recharge, the time the virtual supply needs to fill the tank from its present air; else 0.
double GetRcsFastRechargeRemainingSeconds(const FKorvathRcsSettings& Settings, const FKorvathRcsState& State);

// In the current language. Without the kit one line that says how to install it; with it five lines: mode, air and
// pressure; energy, charge and hover balance; the air supply; the pitch authority and split; the automatic roll.
std::string BuildKorvathRcsStatusText(const FKorvathRcsStatusInputs& Inputs);
