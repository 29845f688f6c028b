// The view extension that watches the renderer: for every view family about to be drawn it counts a frame for the
// mode in force, as upscaled by DLSS or drawn natively, and records the upscaler's name.
#pragma once

#include "Engine/Object/MulticastDelegate.h"

struct FSceneViewFamilyInfo;

class FKorvathUpscalerObserver
{
public:
    // Listens to the renderer from construction to destruction.
    FKorvathUpscalerObserver();
    ~FKorvathUpscalerObserver();
    FKorvathUpscalerObserver(const FKorvathUpscalerObserver&) = delete;
    FKorvathUpscalerObserver& operator=(const FKorvathUpscalerObserver&) = delete;

    // Render thread, once per view family before it renders. Families without views and scene captures are not
    // counted.
    static void CountRenderedFrame(const FSceneViewFamilyInfo& Family);

private:
    FDelegateHandle Listener;
};
