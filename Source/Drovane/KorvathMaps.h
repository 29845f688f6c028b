// The code-built maps of the game: one driving map per course, each with its environment actor and the driving game
// mode, and the start map with the start-screen game mode.
#pragma once

#include <string_view>

namespace KorvathMaps
{
inline constexpr std::string_view MainScreen = "/Game/Maps/MainScreen";
inline constexpr std::string_view Exhibition = "/Game/Maps/VehicleExhibition";
inline constexpr std::string_view BasicTest = "/Game/Maps/BasicTestTrack";
inline constexpr std::string_view ObstacleCourse = "/Game/Maps/ObstacleCourse";
} // namespace KorvathMaps

// Registers the three driving maps, and the start map when none is registered yet. Game thread; may be called again.
void RegisterKorvathMaps();
