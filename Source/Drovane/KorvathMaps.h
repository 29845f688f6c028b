// The code-built maps of the game: one driving map per course, each with its environment actor and the driving game
// mode, and a plain start map that stands for the start screen until that screen exists.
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
