// The player controller of the driving maps. It has no behaviour of its own (the vehicle pawn handles driving
// input, the settings panel's input mode and the pause through it); it keeps ticking fully while the game is paused.
#pragma once

#include "Engine/Framework/PlayerController.h"

class AKorvathPlayerController : public APlayerController
{
    DROVANE_CLASS(AKorvathPlayerController, APlayerController)

public:
    AKorvathPlayerController();
};
