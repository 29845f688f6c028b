/*
 * Turns one sample of pilot input into a thruster command, with State carrying the armed flag and
 * the latch from call to call.
 */
#include "Drovane/Rcs/KorvathRcsFlightControls.h"

#include <algorithm>
#include <cmath>

namespace
{
double ClampFinite(double Value, double Low, double High)
{
    // Infinity gives 0 as well, not the nearest bound, so a broken reading demands nothing.
    return std::isfinite(Value) ? std::clamp(Value, Low, High) : 0.0;
}
} // namespace

FKorvathRcsFlightCommand UpdateRcsFlightControls(FKorvathRcsFlightState& State, bool bInstalled,
                                                 const FKorvathRcsFlightInput& Input)
{
    State.Blocked = false;
    FKorvathRcsFlightCommand Command;
    if (!bInstalled)
    {
        State.Flying = false;
        State.ToggleLatched = false;
        return Command;
    }
    // A trigger that is not a number counts as held.
    const bool bReleased = Input.Trigger <= 0.03 && !Input.Left && !Input.Right;
    if (Input.ToggleRequested)
    {
        if (bReleased || State.Flying)
        {
            State.ToggleLatched = true;
            State.Flying = !State.Flying;
        }
        else
        {
            State.Blocked = true;
        }
    }
    // Checked after the toggle, so arming with everything released sets and clears the latch in
    // one call and thrust is available at once.
    if (State.ToggleLatched && bReleased)
    {
        State.ToggleLatched = false;
    }
    // While latched the command still says flying, but its demands stay at their zero defaults.
    Command.Flying = State.Flying;
    if (State.Flying && !State.ToggleLatched)
    {
        Command.Collective = ClampFinite(Input.Trigger, 0.0, 1.0);
        Command.Roll = ClampFinite(Input.Roll, -1.0, 1.0);
        Command.Pitch = ClampFinite(Input.Pitch, -1.0, 1.0);
        Command.Left = Input.Left && !Input.Right ? 1 : 0;
        Command.Right = Input.Right && !Input.Left ? 1 : 0;
        Command.AllowReserve = Input.AllowReserve;
    }
    return Command;
}
