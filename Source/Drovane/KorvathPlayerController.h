// The player controller of the driving maps. The vehicle pawn handles driving input, the settings panel's input mode
// and the pause through it; the controller puts the settings panel of the vehicle it possesses on the game viewport
// and takes it off again when it lets the vehicle go. It keeps ticking fully while the game is paused.
#pragma once

#include "Engine/Framework/PlayerController.h"

#include <memory>

class SKorvathPanel;

class AKorvathPlayerController : public APlayerController
{
    DROVANE_CLASS(AKorvathPlayerController, APlayerController)

public:
    AKorvathPlayerController();

    void Possess(APawn* InPawn) override;
    void UnPossess() override;
    void EndPlay(EEndPlayReason Reason) override;

private:
    void RemoveSettingsPanel();

    std::shared_ptr<SKorvathPanel> SettingsPanel; // on the game viewport while a vehicle is possessed
};
