#include "Drovane/KorvathStartScreenGameMode.h"

#include "Drovane/KorvathStartScreenController.h"

AKorvathStartScreenGameMode::AKorvathStartScreenGameMode()
{
    DefaultPawnClass = nullptr;
    HUDClass = nullptr;
    PlayerControllerClass = AKorvathStartScreenController::StaticClass();
}
