// The maps the game can travel to. There is no cooked content: each map is registered in code by its long name
// with the game mode it runs and a function that places its actors.
#pragma once

#include "Engine/Core/Transform.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class UClass;
class UWorld;

struct FMapDefinition
{
    // The map's game mode class; nullptr runs the plain AGameModeBase.
    const UClass* GameModeClass = nullptr;
    // Spawns the actors placed in the map, in their begin-play order; runs before the game mode exists.
    std::function<void(UWorld&)> Build;
    // Where the game mode puts the player's pawn.
    FTransform PlayerStart;
};

// Game-thread only. Map names are long names ("/Game/Maps/MainScreen"), matched ignoring ASCII case; an object
// suffix (".MainScreen") is ignored, and a bare short name ("MainScreen") matches the map whose last element it is.
class FMapRegistry
{
public:
    // Registers or replaces a map.
    static void RegisterMap(std::string_view MapPath, FMapDefinition Definition);
    static void UnregisterMap(std::string_view MapPath);
    // The registered long name the given name resolves to, or nullopt.
    static std::optional<std::string> ResolveMapPath(std::string_view MapName);
    static bool DoesMapExist(std::string_view MapName);
    static std::optional<FMapDefinition> FindMap(std::string_view MapName);
    static std::vector<std::string> GetMapPaths();

    // Test seam: a registered map that still exists but fails to load, as a damaged package would.
    static void SetLoadFailure(std::string_view MapName, bool bFail);
    static bool WillLoadFail(std::string_view MapName);
};
