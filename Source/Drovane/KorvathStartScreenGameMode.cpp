/*
 * Sets the framework classes for the start map in the constructor, before any play begins.
 */
#include "Drovane/KorvathStartScreenGameMode.h"

#include "Drovane/StartScreen/KorvathStartScreenController.h"

AKorvathStartScreenGameMode::AKorvathStartScreenGameMode()
{
    DefaultPawnClass = nullptr;
    HUDClass = nullptr;
    PlayerControllerClass = AKorvathStartScreenController::StaticClass();
}
