// The start map's game mode: no pawn and no HUD; the start-screen controller runs the welcome and the selector.
#pragma once

#include "Engine/Framework/GameModeBase.h"

class AKorvathStartScreenGameMode : public AGameModeBase
{
    DROVANE_CLASS(AKorvathStartScreenGameMode, AGameModeBase)

public:
    AKorvathStartScreenGameMode();
};
