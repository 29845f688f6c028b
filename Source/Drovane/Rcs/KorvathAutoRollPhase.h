// The phases of the automatic roll and the reasons a manoeuvre is refused or broken off, with their texts.
#pragma once

#include <cstdint>
#include <string>

// "VD"/"VI" are the right/left vertical nozzles, "LD"/"LI" the right/left lateral ones.
enum class EKorvathAutoRollPhase : std::int32_t
{
    Ready = 0,
    LaunchAndClimb = 1,
    RightVerticalStartsRoll = 2,
    RightVerticalLeftLateralAssist = 3,
    RightVerticalLeftLateralFirstQuarter = 4,
    LeftLateralVerticalsOff = 5,
    InvertedRcsOff = 6,
    RightLateralAssist = 7,
    LeftVerticalRightLateralBrake = 8,
    LeftVerticalRightLateralContinueBrake = 9,
    LeftVerticalCompleteBrake = 10,
    BothVerticalsLanding = 11,
    Landed = 12,
    Cancelled = 13,
};

enum class EKorvathAutoRollRejection : std::int32_t
{
    None = 0,
    FlightModeOff = 1,
    InsufficientThrust = 5,
    InsufficientAir = 6,
    InterruptedByContact = 7,
    TimedOut = 8,
};

// In the current language. A phase below 1 reads as Ready, one above 13 as Cancelled.
std::string GetAutoRollPhaseName(std::int32_t Phase);
// In the current language; any code without a text of its own reads as the shortage of air, 0 as empty.
std::string GetAutoRollRejectionText(std::int32_t Code);
