/*
 * Fills a record from the process's command line; the two switches with values stay optional, so
 * no default is chosen here.
 */
#include "Drovane/Vehicle/KorvathSpringArmSwitches.h"

#include "Engine/Core/CommandLine.h"

FKorvathSpringArmSwitches ReadKorvathSpringArmSwitches()
{
    FKorvathSpringArmSwitches S;
    S.bCameraDiagnostics = FCommandLine::HasFlag("KorvathCameraDiagnostics");
    S.TestSeconds = FCommandLine::Value<float>("KorvathTestSeconds");
    S.CameraTrace = FCommandLine::Value("KorvathCameraTrace");
    return S;
}
