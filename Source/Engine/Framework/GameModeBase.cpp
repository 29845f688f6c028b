/*
 * Brings the local player into the world and starts play. SpawnPlayer runs Login and then
 * PostLogin, which gives the controller a pawn through RestartPlayer before its HUD is spawned.
 * Those steps are virtual, so a subclass can replace one and keep the rest.
 */
#include "Engine/Framework/GameModeBase.h"

#include "Engine/Framework/Pawn.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/Framework/World.h"

AGameModeBase::AGameModeBase()
{
    PlayerControllerClass = APlayerController::StaticClass();
}

APlayerController* AGameModeBase::SpawnPlayer()
{
    APlayerController* Player = Login();
    // A failed login stops here, because PostLogin and RestartPlayer use the controller without a
    // null test.
    if (Player != nullptr)
    {
        PostLogin(Player);
    }
    return Player;
}

APlayerController* AGameModeBase::Login()
{
    UWorld* World = GetWorld();
    // A subclass that clears PlayerControllerClass still gets the plain controller.
    const UClass* Class = PlayerControllerClass != nullptr ? PlayerControllerClass : APlayerController::StaticClass();
    return World != nullptr ? World->SpawnActor<APlayerController>(Class, World->GetPlayerStart()) : nullptr;
}

void AGameModeBase::PostLogin(APlayerController* NewPlayer)
{
    // The pawn comes first, so the HUD can find it through its owning controller.
    RestartPlayer(NewPlayer);
    NewPlayer->ClientSetHUD(HUDClass);
}

void AGameModeBase::RestartPlayer(APlayerController* NewPlayer)
{
    const UWorld* World = GetWorld();
    if (World == nullptr || DefaultPawnClass == nullptr)
    {
        return;
    }
    if (APawn* Pawn = SpawnDefaultPawnFor(NewPlayer, World->GetPlayerStart()))
    {
        NewPlayer->Possess(Pawn);
    }
}

APawn* AGameModeBase::SpawnDefaultPawnFor(APlayerController* NewPlayer, const FTransform& StartTransform)
{
    UWorld* World = GetWorld();
    return World != nullptr ? World->SpawnActor<APawn>(DefaultPawnClass, StartTransform) : nullptr;
}

void AGameModeBase::StartPlay()
{
    if (UWorld* World = GetWorld())
    {
        World->DispatchBeginPlayToActors();
    }
}
