/*
 * Owns the running game's top-level state and swaps worlds at a safe point in the frame. Start
 * makes the game instance and loads the first map at once, while later travel is only recorded by
 * OpenLevel and carried out by EndFrame. Both ways lead to LoadMap, which checks the map, ends the
 * old world, then builds and starts the new one. Shutdown ends the world before the game instance
 * and makes later Start and OpenLevel calls do nothing.
 */
#include "Engine/Framework/GameEngine.h"

#include "Engine/Core/PlatformMemory.h"
#include "Engine/Framework/GameInstance.h"
#include "Engine/Framework/GameModeBase.h"
#include "Engine/Framework/MapRegistry.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/Framework/TickableGameObject.h"
#include "Engine/Framework/World.h"
#include "Engine/Framework/WorldDelegates.h"

namespace
{
UGameEngine* GEngineInstance = nullptr;

// Gives every option a leading '?': existing "A=1" and "B" with added "C=2" or "?C=2" both yield
// "?A=1?B?C=2". An empty Added appends nothing.
std::string JoinOptions(const std::vector<std::string>& Existing, std::string_view Added)
{
    std::string Result;
    for (const std::string& Option : Existing)
    {
        Result += '?';
        Result += Option;
    }
    if (!Added.empty())
    {
        if (Added.front() != '?')
        {
            Result += '?';
        }
        Result += Added;
    }
    return Result;
}
} // namespace

UGameEngine::UGameEngine()
{
    if (GEngineInstance == nullptr)
    {
        GEngineInstance = this;
    }
}

UGameEngine::~UGameEngine()
{
    if (GEngineInstance == this)
    {
        GEngineInstance = nullptr;
    }
}

UGameEngine* UGameEngine::Get()
{
    return GEngineInstance;
}

bool UGameEngine::Start(const UClass* GameInstanceClass, std::string_view StartMap, std::string_view Options)
{
    // An engine starts once: the instance stays after a failed first map, so a second call returns
    // false.
    if (GameInstance != nullptr || bShutDown)
    {
        return false;
    }
    FPlatformMemory::SetUpAllocator();
    GameInstance = NewObject<UGameInstance>(
        this, GameInstanceClass != nullptr ? GameInstanceClass : UGameInstance::StaticClass(), "GameInstance");
    if (GameInstance == nullptr)
    {
        return false;
    }
    GameInstance->Init();
    return LoadMap(std::string(StartMap), std::string(Options));
}

void UGameEngine::Tick(float DeltaSeconds)
{
    // Counted before the world ticks, so code running in the first frame reads 1.
    ++FrameCounter;
    if (CurrentWorld != nullptr)
    {
        CurrentWorld->Tick(DeltaSeconds);
    }
    FTickableGameObject::TickObjects(CurrentWorld, DeltaSeconds);
}

void UGameEngine::EndFrame()
{
    if (CurrentWorld != nullptr)
    {
        for (APlayerController* Controller : CurrentWorld->GetActors<APlayerController>())
        {
            Controller->EndInputFrame();
        }
    }
    if (PendingTravel.has_value())
    {
        const FPendingTravel Travel = *PendingTravel;
        // Copied out and cleared before loading, so an OpenLevel call made while the new map
        // starts up stays pending until the next EndFrame.
        PendingTravel.reset();
        LoadMap(Travel.MapName, Travel.Options);
    }
    CollectGarbage();
}

void UGameEngine::Shutdown()
{
    if (bShutDown)
    {
        return;
    }
    bShutDown = true;
    PendingTravel.reset();
    if (CurrentWorld != nullptr)
    {
        CurrentWorld->DestroyWorld(EEndPlayReason::Quit);
        CurrentWorld = nullptr;
    }
    if (GameInstance != nullptr)
    {
        GameInstance->Shutdown();
        GameInstance->MarkAsGarbage();
        GameInstance = nullptr;
    }
    CollectGarbage();
}

void UGameEngine::OpenLevel(std::string_view MapName, bool bAbsolute, std::string_view Options)
{
    if (bShutDown)
    {
        return;
    }
    static const std::vector<std::string> NoOptions;
    const std::vector<std::string>& Kept =
        !bAbsolute && CurrentWorld != nullptr ? CurrentWorld->GetOptions() : NoOptions;
    // Only recorded here, because LoadMap destroys the current world and the caller may be one of
    // its actors in the middle of a tick.
    PendingTravel = FPendingTravel{std::string(MapName), JoinOptions(Kept, Options)};
}

bool UGameEngine::LoadMap(const std::string& MapName, const std::string& Options)
{
    const std::optional<std::string> Path = FMapRegistry::ResolveMapPath(MapName);
    if (!Path.has_value())
    {
        OnTravelFailure.Broadcast(CurrentWorld, ETravelFailure::PackageMissing,
                                  "Failed to load package '" + MapName + "'");
        return false;
    }
    // Both failure checks come before the old world is touched, so a failed travel leaves it
    // running.
    if (FMapRegistry::WillLoadFail(*Path))
    {
        OnTravelFailure.Broadcast(CurrentWorld, ETravelFailure::LoadMapFailure, "Failed to load map '" + *Path + "'");
        return false;
    }
    const FMapDefinition Definition = *FMapRegistry::FindMap(*Path);

    // The old world ends completely (and is freed) before the new one exists, so names and counts start clean.
    if (CurrentWorld != nullptr)
    {
        CurrentWorld->DestroyWorld(EEndPlayReason::LevelTransition);
        CurrentWorld = nullptr;
        CollectGarbage();
    }

    UWorld* World = UWorld::CreateWorld(EWorldType::Game, GameInstance, *Path, Options);
    World->SetPlayerStart(Definition.PlayerStart);
    // Made current before Build, so code run by the map, the game mode or the player finds the new
    // world through the engine.
    CurrentWorld = World;
    if (Definition.Build)
    {
        Definition.Build(*World);
    }
    const UClass* ModeClass =
        Definition.GameModeClass != nullptr ? Definition.GameModeClass : AGameModeBase::StaticClass();
    if (AGameModeBase* Mode = World->SpawnActor<AGameModeBase>(ModeClass, FTransform::Identity))
    {
        World->SetGameMode(Mode);
        Mode->InitGame(World->GetMapName(), Options);
        Mode->SpawnPlayer();
    }
    FWorldDelegates::PostLoadMapWithWorld().Broadcast(World);
    // Play begins last, once the map's content, the game mode and the player are set up and
    // PostLoadMapWithWorld listeners have run, so BeginPlay code can rely on them.
    World->BeginPlay();
    return true;
}
