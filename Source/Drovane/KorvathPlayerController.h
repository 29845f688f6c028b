// The player controller of the driving maps.
#pragma once

#include "Engine/Framework/PlayerController.h"

class AKorvathPlayerController : public APlayerController
{
    DROVANE_CLASS(AKorvathPlayerController, APlayerController)
};
