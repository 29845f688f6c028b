/*
 * Turns any object into its world and forwards the request to that world or to the running engine.
 * Each function goes through WorldOf, so a null, garbage or worldless context ends in a null,
 * false or empty answer, or in no action. Nothing is cached, so each call sees the world as it is
 * at that moment.
 */
#include "Engine/Framework/GameplayStatics.h"

#include "Engine/Framework/GameEngine.h"
#include "Engine/Framework/GameInstance.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/Framework/World.h"

namespace
{
UWorld* WorldOf(const UObject* WorldContext)
{
    // The null test must precede IsGarbage. A garbage object counts as having no world.
    return WorldContext != nullptr && !WorldContext->IsGarbage() ? WorldContext->GetWorld() : nullptr;
}
} // namespace

UGameInstance* UGameplayStatics::GetGameInstance(const UObject* WorldContext)
{
    const UWorld* World = WorldOf(WorldContext);
    return World != nullptr ? World->GetGameInstance() : nullptr;
}

APlayerController* UGameplayStatics::GetPlayerController(const UObject* WorldContext, std::int32_t PlayerIndex)
{
    const UWorld* World = WorldOf(WorldContext);
    return World != nullptr && PlayerIndex == 0 ? World->GetFirstPlayerController() : nullptr;
}

void UGameplayStatics::OpenLevel(const UObject* WorldContext, std::string_view LevelName, bool bAbsolute,
                                 std::string_view Options)
{
    UGameEngine* Engine = UGameEngine::Get();
    // The context only gates the request: the travel goes to the engine singleton, not to the
    // context's world.
    if (WorldOf(WorldContext) != nullptr && Engine != nullptr)
    {
        Engine->OpenLevel(LevelName, bAbsolute, Options);
    }
}

bool UGameplayStatics::SetGamePaused(const UObject* WorldContext, bool bPaused)
{
    UWorld* World = WorldOf(WorldContext);
    if (World == nullptr)
    {
        // False means that no world was found; it says nothing about the pause state.
        return false;
    }
    World->SetPaused(bPaused);
    return true;
}

bool UGameplayStatics::IsGamePaused(const UObject* WorldContext)
{
    const UWorld* World = WorldOf(WorldContext);
    return World != nullptr && World->IsPaused();
}

std::string UGameplayStatics::GetCurrentLevelName(const UObject* WorldContext)
{
    const UWorld* World = WorldOf(WorldContext);
    return World != nullptr ? World->GetMapName() : std::string();
}

AActor* UGameplayStatics::GetActorOfClass(const UObject* WorldContext, const UClass* ActorClass)
{
    const UWorld* World = WorldOf(WorldContext);
    return World != nullptr ? World->FindFirstActorOfClass(ActorClass) : nullptr;
}

void UGameplayStatics::GetAllActorsOfClass(const UObject* WorldContext, const UClass* ActorClass,
                                           std::vector<AActor*>& OutActors)
{
    // Cleared first, so a call without a world leaves an empty list rather than the caller's
    // earlier results.
    OutActors.clear();
    if (const UWorld* World = WorldOf(WorldContext))
    {
        OutActors = World->GetActorsOfClass(ActorClass);
    }
}
