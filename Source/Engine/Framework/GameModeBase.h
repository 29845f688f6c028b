// The rules object of a loaded map: which controller, pawn and HUD classes the player gets, and how play starts.
#pragma once

#include "Engine/Framework/Actor.h"

#include <string>

class APawn;
class APlayerController;

class AGameModeBase : public AActor
{
    DROVANE_CLASS(AGameModeBase, AActor)
public:
    // Subclasses set these in their constructor. A null pawn or HUD class spawns none.
    const UClass* DefaultPawnClass = nullptr;
    const UClass* HUDClass = nullptr;
    const UClass* PlayerControllerClass = nullptr;

    AGameModeBase();

    // After the map is built, before any player joins. Options is the travel option text.
    virtual void InitGame(const std::string& MapName, const std::string& Options) {}
    // The local player joins: Login spawns the controller, PostLogin spawns and possesses the pawn at the
    // world's player start (RestartPlayer), then spawns the HUD.
    APlayerController* SpawnPlayer();
    virtual APlayerController* Login();
    virtual void PostLogin(APlayerController* NewPlayer);
    virtual void RestartPlayer(APlayerController* NewPlayer);
    virtual APawn* SpawnDefaultPawnFor(APlayerController* NewPlayer, const FTransform& StartTransform);
    // Begins play for every actor of the world (the world calls it from its BeginPlay).
    virtual void StartPlay();
};
