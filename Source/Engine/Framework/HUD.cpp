/*
 * Gives DrawHUD a canvas for the length of one PostRender call, and reaches the player through the
 * actor's owner.
 */
#include "Engine/Framework/HUD.h"

#include "Engine/Framework/Pawn.h"
#include "Engine/Framework/PlayerController.h"

void AHUD::PostRender(UCanvas* InCanvas)
{
    Canvas = InCanvas;
    if (bShowHUD)
    {
        DrawHUD();
    }
    // Cleared even when nothing was drawn, so no pointer to the frame's canvas is kept.
    Canvas = nullptr;
}

APlayerController* AHUD::GetOwningPlayerController() const
{
    return Cast<APlayerController>(GetOwner());
}

APawn* AHUD::GetOwningPawn() const
{
    const APlayerController* Controller = GetOwningPlayerController();
    return Controller != nullptr ? Controller->GetPawn() : nullptr;
}
