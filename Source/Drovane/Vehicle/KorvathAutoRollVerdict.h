// The verdict of an automatic-roll self-test: what every scenario must show, what a refusal, a cancellation, a flight
// by hand and a full manoeuvre must show, and the slope and start checks some names add.
#pragma once

#include "Drovane/Rcs/KorvathAutoRollState.h"
#include "Drovane/Shared/Records/KorvathRcsState.h"
#include "Drovane/Vehicle/KorvathAutoRollSample.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The simulation pause a pause scenario holds in the air: what stood still while it lasted.
struct FKorvathAutoRollPauseChecks
{
    bool bSequenceComplete = false;
    std::int32_t Samples = 0;    // frames counted while paused
    double PositionErrorM = 0.0; // m
    double TimeErrorS = 0.0;     // s
    double AirErrorKg = 0.0;     // kg
};

// A flight by hand as the samples tell it: the height at the start of the measured window (5.5 s), the peak after
// it, the steps in the air, and the first landing after 6.3 s.
struct FKorvathAutoRollFlightSummary
{
    double InitialHeightM = 0.0; // m, chassis z
    double PeakHeightM = 0.0;    // m
    std::int32_t AirborneSamples = 0;
    bool bLanded = false;
    double LandingVerticalSpeedMps = 0.0; // m/s, |vertical speed| at that landing
    bool bArmedAtEnd = false;
};
FKorvathAutoRollFlightSummary SummariseAutoRollFlight(const std::vector<FKorvathAutoRollSample>& Samples);

struct FKorvathAutoRollVerdictInputs
{
    std::string_view Name;
    bool bTraceSaved = false;
    double ForbiddenForceN = 0.0; // N
    FKorvathAutoRollState Roll;
    FKorvathRcsState Rcs; // the working state at the end
    std::int32_t RequestCount = 0;
    std::int32_t RollStartHits = -1; // the vehicle's body-hit count when phase 2 began; -1 unset
    std::int32_t RollEndHits = -1;   // and when the roll was complete; -1 unset
    std::int32_t CameraInvertedYawSamples = 0;
    double CameraAllAttitudesYawErrorDegrees = 0.0;
    FKorvathAutoRollFlightSummary Flight;
    std::optional<FKorvathAutoRollPauseChecks> Pause; // empty: the pause record is not at hand
};

// One sentence per failed check; empty when the scenario passed.
std::vector<std::string> JudgeAutoRollTest(const FKorvathAutoRollVerdictInputs& In);

// m: the manoeuvre's loss of height during the roll (against the terrain for the terrain variants), 0 before the
// roll began.
double GetAutoRollHeightLoss(std::string_view Name, const FKorvathAutoRollState& Roll);
