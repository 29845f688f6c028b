// The driving maps' heads-up display. It draws nothing yet; the vehicle's status message waits for it.
#pragma once

#include "Engine/Framework/HUD.h"

class AKorvathHUD : public AHUD
{
    DROVANE_CLASS(AKorvathHUD, AHUD)
};
