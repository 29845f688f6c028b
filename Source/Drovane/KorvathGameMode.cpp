#include "Drovane/KorvathGameMode.h"

#include "Drovane/KorvathHUD.h"
#include "Drovane/KorvathPlayerController.h"
#include "Drovane/KorvathVehicle.h"

AKorvathGameMode::AKorvathGameMode()
{
    DefaultPawnClass = AKorvathVehicle::StaticClass();
    HUDClass = AKorvathHUD::StaticClass();
    PlayerControllerClass = AKorvathPlayerController::StaticClass();
}
