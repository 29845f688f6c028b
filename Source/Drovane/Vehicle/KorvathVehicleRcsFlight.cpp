// The settings panel's flight button: the same toggle as the controls' flight button, taken outside the frame's
// input.
#include "Drovane/Vehicle/KorvathVehicle.h"

void AKorvathVehicle::ToggleRcsFlight()
{
    FKorvathRcsFlightInput Input = LastRcsFlightInput;
    Input.ToggleRequested = true;
    const FKorvathRcsFlightCommand Command = UpdateRcsFlightControls(RcsFlightState, GetRcsSettings().Installed, Input);
    {
        FScopeLock Lock(VehicleLock);
        RcsFlightCommand = Command;
    }
    if (RcsFlightState.Blocked)
    {
        SetStatusMessage("Para activar vuelo soltá RT y la cruceta.", 4.0f);
    }
    else if (RcsFlightState.Flying)
    {
        SetStatusMessage("VUELO RCS: RT empuje; stick roll/pitch; cruceta laterales.", 4.0f);
    }
    else
    {
        SetStatusMessage("CONDUCCIÓN: propulsores cerrados.", 4.0f);
    }
    // The button sits in the open settings panel: flight armed there starts paused, as the controls would make it.
    if (RcsFlightState.Flying && bSettingsMenuOpen && !IsSimulationPaused())
    {
        SetSimulationPaused(true);
        bRcsPausedSimulation = true;
    }
}
