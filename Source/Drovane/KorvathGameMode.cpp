/*
 * Assigns the class objects in the constructor, so a map needs to name only this game mode.
 */
#include "Drovane/KorvathGameMode.h"

#include "Drovane/Hud/KorvathHUD.h"
#include "Drovane/KorvathPlayerController.h"
#include "Drovane/Vehicle/KorvathVehicle.h"

AKorvathGameMode::AKorvathGameMode()
{
    DefaultPawnClass = AKorvathVehicle::StaticClass();
    HUDClass = AKorvathHUD::StaticClass();
    PlayerControllerClass = AKorvathPlayerController::StaticClass();
}
