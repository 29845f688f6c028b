// Everything one frame of the driving HUD shows, copied from the vehicle at the start of the frame, so that the
// panels draw from one consistent set of values and hold no lock while drawing.
#pragma once

#include "Drovane/Dynamics/Vehicle/KorvathVehicleState.h"
#include "Drovane/Shared/Records/KorvathRcsSettings.h"
#include "Drovane/Shared/Records/KorvathRcsState.h"
#include "Drovane/Shared/Records/KorvathVehicleConfiguration.h"
#include "Drovane/Vehicle/KorvathMotionSnapshot.h"

#include <string>

struct FKorvathHudFrame
{
    FKorvathVehicleState State;
    FKorvathVehicleConfiguration Configuration;
    FKorvathRcsState RcsState;
    FKorvathRcsSettings RcsSettings;
    FKorvathMotionSnapshot Motion; // the vehicle's motion measurement

    bool bSettingsMenuOpen = false; // the settings panel is shown
    bool bPaused = false;           // the simulation is paused
    bool bGamepadConnected = false;
    bool bWheelAndPedalsConnected = false;
    bool bTelemetryRecording = false;
    std::string StatusMessage;     // already localised; empty when none is shown
    double VerticalVelocity = 0.0; // m/s, the pawn's world z velocity
    std::string AutoRollStatusText;

    // The track's environment: without one the exhibition panel shows its fallbacks.
    bool bHasEnvironment = false;
    std::string TrackDisplayName; // source text
    std::string SectorName;       // source text of the section at the vehicle
    double Hour = 15.0;           // h, [0, 24)
};
