// The driving maps' game mode: the player gets the vehicle, the driving HUD and the driving player controller.
#pragma once

#include "Engine/Framework/GameModeBase.h"

class AKorvathGameMode : public AGameModeBase
{
    DROVANE_CLASS(AKorvathGameMode, AGameModeBase)

public:
    AKorvathGameMode();
};
