// The process-wide graphics settings of the game, so far the scene-detail level that the environment dresses the
// track with and whether the weather needs the compatible rendering mode. Loaded on first use from the command
// line; game thread only.
#pragma once

#include <cstdint>
#include <optional>

// The scene-detail levels, as the settings store them.
enum class EKorvathSceneDetail : std::int32_t
{
    Essential = 0, // "Esencial": the plain dressing cubes and rocks
    Detailed = 1,  // "Detallado": the detail meshes and boulders
    Full = 2,      // "Completo": the detail meshes with their bolts and plates
};

class FKorvathGraphicsSettings
{
public:
    // The scene-detail level, 0..2; 2 unless the command line or a setter chose another.
    static std::int32_t GetSceneDetail();
    // Stores Level limited to 0..2. The environment notices the change on its next tick.
    static void SetSceneDetail(std::int32_t Level);

    // Whether the current track's weather needs the weather-compatible rendering mode; false until the
    // environment says otherwise.
    static bool IsWeatherCompatibilityRequired();
    // Told by the environment on every fog update.
    static void SetWeatherCompatibility(bool bRequired);
};

// A level limited to 0..2.
std::int32_t ClampSceneDetail(std::int32_t Level);
// The level the current command line's KorvathSceneDetail= asks for, limited to 0..2; nullopt when the switch is
// absent or its value is not an integer.
std::optional<std::int32_t> ReadSceneDetailSwitch();
