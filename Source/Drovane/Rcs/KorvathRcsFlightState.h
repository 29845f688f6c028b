// The driver's side of the thruster flight mode: whether it is on and the latch that waits for the toggle's release.
#pragma once

struct FKorvathRcsFlightState
{
    bool Flying = false;
    // A toggle happened and the collective and side inputs have not been released since: no thrust meanwhile.
    bool ToggleLatched = false;
    bool Blocked = false; // the last toggle was refused (collective or side input held)
};
