// The camera arm's own command-line switches (its diagnostics and camera trace), read once when it begins play. The
// arm begins play inside its owner's base BeginPlay, before the vehicle has read its own record, so it keeps one of
// its own. A value the line does not give is empty.
#pragma once

#include <optional>
#include <string>

struct FKorvathSpringArmSwitches
{
    bool bCameraDiagnostics = false;        // KorvathCameraDiagnostics
    std::optional<float> TestSeconds;       // KorvathTestSeconds, s of simulated time
    std::optional<std::string> CameraTrace; // KorvathCameraTrace, the trace file's path
};

FKorvathSpringArmSwitches ReadKorvathSpringArmSwitches();
