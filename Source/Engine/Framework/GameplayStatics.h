// Game-facing shortcuts that start from any object of a world: the game instance, the player controller, level
// travel, pause and actor look-ups.
#pragma once

#include "Engine/Object/Object.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class AActor;
class APlayerController;
class UGameInstance;

// Each function takes the world of WorldContext (the object's world; a world is its own) and does nothing, or
// answers null or false, without one.
class UGameplayStatics
{
public:
    static UGameInstance* GetGameInstance(const UObject* WorldContext);
    // Only the local player exists: index 0.
    static APlayerController* GetPlayerController(const UObject* WorldContext, std::int32_t PlayerIndex);
    // Deferred travel through the running engine (see UGameEngine::OpenLevel).
    static void OpenLevel(const UObject* WorldContext, std::string_view LevelName, bool bAbsolute = true,
                          std::string_view Options = {});
    static bool SetGamePaused(const UObject* WorldContext, bool bPaused);
    static bool IsGamePaused(const UObject* WorldContext);
    // The world's short map name; empty without a world.
    static std::string GetCurrentLevelName(const UObject* WorldContext);
    static AActor* GetActorOfClass(const UObject* WorldContext, const UClass* ActorClass);
    static void GetAllActorsOfClass(const UObject* WorldContext, const UClass* ActorClass,
                                    std::vector<AActor*>& OutActors);
};
