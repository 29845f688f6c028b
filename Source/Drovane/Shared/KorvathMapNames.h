// The paths of the game's maps, for every folder that travels to one.
#pragma once

#include <string_view>

namespace KorvathMaps
{
inline constexpr std::string_view MainScreen = "/Game/Maps/MainScreen";
inline constexpr std::string_view Exhibition = "/Game/Maps/VehicleExhibition";
inline constexpr std::string_view BasicTest = "/Game/Maps/BasicTestTrack";
inline constexpr std::string_view ObstacleCourse = "/Game/Maps/ObstacleCourse";
} // namespace KorvathMaps
