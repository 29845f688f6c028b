// The scripted pilot of the automatic-roll self-tests: when it arms flight, when it asks for the manoeuvre and, in
// the cancel scenarios, when it asks again to cancel it; the coasting variants run the same timeline from the moment
// their approach let go. The manual coasting variant flies a hover by hand instead and lands.
#pragma once

#include "Drovane/Rcs/KorvathRcsFlightControls.h"

#include <string_view>

// s of simulated time of the timeline's moments.
struct FKorvathAutoRollPilotTimes
{
    double Arm = 5.5;        // flight toggled on from here while the pilot's latch is off
    double HoverStart = 6.0; // the manual hover's collective from here
    double Cancel = 6.15;    // the cancel scenarios' second request
    double HoverEnd = 8.15;
    double ClimbEnd = 6.65; // the hover climbs until here, then holds
    double BurstStart = 5.55;
    double BurstEnd = 6.35; // the airborne start's full collective
    double Landing = 9.5;   // the manual flight is toggled off from here
};

// The moments for Name: fixed, or for the coasting variants counted from ReleaseSeconds (s; negative while the
// approach still drives, when they all lie far in the future).
FKorvathAutoRollPilotTimes GetAutoRollPilotTimes(std::string_view Name, double ReleaseSeconds);

// What the pilot keeps between steps.
struct FKorvathAutoRollPilotState
{
    double ArmSeconds = -1.0; // s, the last flight toggle that armed; -1 none
    bool bStartDue = false;       // the start's moment has come (whether or not it could be raised)
    bool bStartRequested = false; // the start was raised: the command was flying
    bool bCancelRequested = false;
};

// One step's flight input at T (s) for the flight controls, with bLatchFlying the pilot's flight latch and
// HoverTrigger the hover law's collective (climbing until ClimbEnd). Records the arm time in State.
FKorvathRcsFlightInput GetAutoRollPilotInput(std::string_view Name, const FKorvathAutoRollPilotTimes& Times, double T,
                                             bool bLatchFlying, double HoverTrigger, FKorvathAutoRollPilotState& State);

// Whether this step raises the manoeuvre request (the Y button), given whether the step's command is flying: once
// for the start, 0.5 s after arming (0.9 s for the airborne start), and once more at the cancel time in the cancel
// scenarios, which cancels it 0.15 s into the climb while it has burnt well under 20 kg of air. Never for the manual
// flight. Records what it raised in State.
bool ShouldRequestAutoRoll(std::string_view Name, const FKorvathAutoRollPilotTimes& Times, double T,
                           bool bCommandFlying, FKorvathAutoRollPilotState& State);
