// The pilot's raw flight input, and the latch that arms and disarms thruster flight and shapes that input into the
// command the thrusters obey.
#pragma once

#include "Drovane/Rcs/KorvathRcsFlightCommand.h"
#include "Drovane/Rcs/KorvathRcsFlightState.h"

struct FKorvathRcsFlightInput
{
    bool ToggleRequested = false;
    bool Left = false;  // side thrust to the left held
    bool Right = false; // side thrust to the right held
    bool AllowReserve = false;
    double Trigger = 0.0; // collective demand, 0..1
    double Roll = 0.0;    // -1..1
    double Pitch = 0.0;   // -1..1
};

// Flight arms only with the collective at most 0.03 and no side input (else State.Blocked is set); disarming is
// always allowed. After a toggle no thrust is commanded until the collective and side inputs are released.
// Without the kit installed flight is off and the command empty. Game thread; takes no lock.
FKorvathRcsFlightCommand UpdateRcsFlightControls(FKorvathRcsFlightState& State, bool bInstalled,
                                                 const FKorvathRcsFlightInput& Input);
