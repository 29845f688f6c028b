// The process-wide graphics settings. The anti-aliasing and upscaler modes and Graphics.json are not handled yet:
// initialising marks the settings as set up and applying changes nothing beyond the quality preset in force.
#pragma once

#include "Engine/Core/Json.h"

class FKorvathGraphicsSettings
{
public:
    // Once per process; later calls do nothing.
    static void Initialize();
    static void Tick(float DeltaSeconds);
    static void Apply();
    static FJsonObject BuildDiagnostics();
    static bool IsInitialized();
};
