// The actor that draws the player's heads-up display once per rendered frame.
#pragma once

#include "Engine/Framework/Actor.h"

class APawn;
class APlayerController;
class UCanvas;

class AHUD : public AActor
{
    DROVANE_CLASS(AHUD, AActor)
public:
    // Draws onto Canvas; the base draws nothing. Overrides call the base.
    virtual void DrawHUD() {}
    // The draw pass calls this with the frame's canvas (nullptr where no canvas exists); DrawHUD runs only while
    // bShowHUD is set.
    void PostRender(UCanvas* InCanvas);

    APlayerController* GetOwningPlayerController() const;
    APawn* GetOwningPawn() const;
    // Toggles bShowHUD.
    void ShowHUD() { bShowHUD = !bShowHUD; }

    // The canvas of the draw in progress; nullptr outside PostRender.
    UCanvas* Canvas = nullptr;
    bool bShowHUD = true;
};
