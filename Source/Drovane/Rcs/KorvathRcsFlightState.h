// The driver's side of the thruster flight mode: whether it is on and the latch that waits for the toggle's release.
#pragma once

struct FKorvathRcsFlightState
{
    bool Flying = false;
    bool ToggleLatched = false; // the toggle acts again only once its buttons were released
    bool Blocked = false;       // the last toggle was refused (collective or side input held)
};
