#include "Drovane/KorvathPlayerController.h"

AKorvathPlayerController::AKorvathPlayerController()
{
    PrimaryActorTick.bTickEvenWhenPaused = true;
    bShouldPerformFullTickWhenPaused = true;
}
