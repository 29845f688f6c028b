// The RCS self-tests' scripted pilot: which way each name is flown, the standard flight timeline with the stick
// bursts of the scenarios, and the hover law that holds the vehicle at a height with the collective alone.
#pragma once

#include "Drovane/Rcs/KorvathRcsFlightControls.h"

#include <string_view>

enum class EKorvathRcsPilot
{
    Native,    // the player's path flies the vehicle; the published command stands
    AutoRoll,  // the automatic-roll timeline
    Roll360,   // the 360-degree roll's phase pilot
    ArmedOnly, // flight on, no thrust, outside the flight controls
    Grounded,  // no command at all
    Standard,  // the standard timeline
};

// How the RCS self-test Name (compared without regard to case) is flown.
EKorvathRcsPilot GetKorvathRcsPilot(std::string_view Name);

struct FKorvathRcsHoverView
{
    double T = 0.0;                // s of model time
    double InitialHeight = 0.0;    // m, chassis z before the flight
    double Z = 0.0;                // m, chassis z now
    double VerticalSpeed = 0.0;    // m/s, up positive
    double UpZ = 1.0;              // the z component of the body's up axis
    double MassKg = 0.0;           // kg, the body with its loads and the kit
    double UnsprungMass = 0.0;     // kg per wheel
    double VerticalThrustN = 0.0;  // N, one vertical nozzle fully open
    double ClimbEndSeconds = 6.65; // s of model time: the climb gives way to the hold
};

// The collective, [0, 1], of a climb to 0.55 m above the initial height until the climb's end and a hold at the
// initial height after that.
double GetKorvathRcsHoverTrigger(const FKorvathRcsHoverView& View);

// The standard timeline's input for Name at model time T (s): the flight toggle from 5.5 s while the pilot's latch
// (bLatchFlying) is off, the hover collective HoverTrigger from 6 s to 8.15 s with the scenario's stick inputs
// inside that window, and the toggle that ends the flight from 9.5 s.
FKorvathRcsFlightInput GetKorvathRcsStandardInput(std::string_view Name, double T, bool bLatchFlying,
                                                  double HoverTrigger);

// The automatic-roll timeline's moments (s of model time): arming, the manual hover's start and end with its climb's
// end, the cancel, the lift burst of the airborne terrain start, and the manual landing. The coasting variants count
// from their release (CoastReleaseSeconds, negative until the approach run has let go), and lie far in the future
// before it.
struct FKorvathAutoRollTimes
{
    double Arm = 5.5;
    double HoverStart = 6.0;
    double Cancel = 6.15;
    double HoverEnd = 8.15;
    double ClimbEnd = 6.65;
    double BurstStart = 5.55;
    double BurstEnd = 6.35;
    double Landing = 9.5;
};
FKorvathAutoRollTimes GetKorvathAutoRollTimes(std::string_view Name, double CoastReleaseSeconds);

// Whether Name runs the coasting approach before its manoeuvre.
bool IsKorvathAutoRollCoastName(std::string_view Name);

// The automatic-roll timeline's input for Name at model time T (s) with the pilot's latch bLatchFlying: the toggle
// that arms (the manual variant only until its landing, when it toggles once more to land), the manual variant's
// hover collective HoverTrigger, and the airborne terrain start's full-thrust burst.
FKorvathRcsFlightInput GetKorvathAutoRollInput(std::string_view Name, const FKorvathAutoRollTimes& Times, double T,
                                               bool bLatchFlying, double HoverTrigger);
