// The process-wide graphics settings of the game: the anti-aliasing and upscaling mode the user asked for and the
// one in force, the scene-detail level the environment dresses the track with, and their file Graphics.json.
// Loaded on first use from the file and the command line and kept for the life of the process; game thread only,
// except the frame counters the upscaler observer adds to on the render thread.
#pragma once

#include "Engine/Core/Json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The anti-aliasing and upscaling modes, as the settings store them and the panel lists them.
enum class EKorvathAntiAliasingMode : std::uint8_t
{
    Auto = 0,        // DLAA up to 1920 x 1080 output pixels, DLSS Quality above; resolved at every apply
    TSR = 1,         // the engine's temporal super-resolution at 100 %
    DLAA = 2,        // the upscaler plug-in's anti-aliasing at native resolution
    Quality = 3,     // DLSS Quality, at the plug-in's percentage
    Balanced = 4,    // DLSS Balanced
    Performance = 5, // DLSS Performance
};

inline constexpr std::int32_t KorvathAntiAliasingModeCount = 6;

// The scene-detail levels, as the settings store them.
enum class EKorvathSceneDetail : std::int32_t
{
    Essential = 0, // "Esencial": the plain dressing cubes and rocks
    Detailed = 1,  // "Detallado": the detail meshes and boulders
    Full = 2,      // "Completo": the detail meshes with their bolts and plates
};

// A size in pixels.
struct FKorvathOutputSize
{
    std::int32_t Width = 1920;  // px, > 0
    std::int32_t Height = 1080; // px, > 0

    friend bool operator==(const FKorvathOutputSize&, const FKorvathOutputSize&) = default;
};

// The id of a mode in Graphics.json and on the command line ("Auto", "TSR", ...); "TSR" for a value outside the
// six.
std::string_view GetModeId(EKorvathAntiAliasingMode Mode);
// The mode whose id equals Text regardless of ASCII letter case; nullopt when none does.
std::optional<EKorvathAntiAliasingMode> ParseModeId(std::string_view Text);

class FKorvathGraphicsSettings
{
public:
    // Reads Graphics.json and then the command line (KorvathGraphicsMode=, KorvathSceneDetail=,
    // KorvathForceNativeAA) once per process; every other operation calls it first. No message in any case.
    static void Load();
    // Registers the upscaler observer with the renderer and applies, once per process; later calls do nothing.
    static void Initialize();
    static bool IsInitialized();
    // Resolves the requested mode against the output size, the plug-in's support and the weather's needs, and
    // puts the result in force through the plug-in and the console variables. Does nothing before Initialize.
    static void Apply();
    // Once per game frame: runs the command-line graphics sequence and re-applies when the output size changed
    // (checked once a second). DeltaSeconds in s.
    static void Tick(float DeltaSeconds);

    // The user's choice, which Graphics.json keeps.
    static EKorvathAntiAliasingMode GetAntiAliasingMode();
    // Stores Mode as the user's choice and applies it; false, and nothing changed, when Mode is unsupported.
    static bool SetAntiAliasingMode(EKorvathAntiAliasingMode Mode);
    // The mode in force after the last apply: never Auto once applied, TSR before.
    static EKorvathAntiAliasingMode GetActiveMode();
    // Internal resolution in percent of the output, as last applied (100 before).
    static float GetScreenPercentage();
    // Whether selecting Mode can take effect: Auto and TSR always; the DLSS modes only while the plug-in supports
    // them and KorvathForceNativeAA is absent. The panel enables a mode's row by this rule.
    static bool IsModeSupported(EKorvathAntiAliasingMode Mode);

    // The scene-detail level, 0..2; 2 unless the file, the command line or a setter chose another.
    static std::int32_t GetSceneDetail();
    // Stores Level limited to 0..2 and marks the settings unsaved. The environment notices the change on its next
    // tick; it does not re-dress the track itself.
    static void SetSceneDetail(std::int32_t Level);

    // Whether the current track's weather needs the native mode; false until the environment says otherwise.
    static bool IsWeatherCompatibilityRequired();
    // Told by the environment on every fog update; a change re-applies, the user's choice stays.
    static void SetWeatherCompatibility(bool bRequired);

    // The localised label of a mode ("Native TSR", "NVIDIA DLAA", ...); "TSR" for a value outside the six.
    static std::string GetModeLabel(EKorvathAntiAliasingMode Mode);
    // The localised line of the mode in force with the input and output sizes and the percentage, followed on a
    // second line by the reason of the last fallback when there was one.
    static std::string GetActiveStatusText();
    // The localised state of the last save: failed, saved, or changes not yet saved.
    static std::string GetSaveStatusText();

    // Writes the requested mode and the scene detail to Graphics.json through a flushed temporary file and a move,
    // first keeping a file the reader refused as Graphics.json.rejected; on failure no temporary file is left.
    // Returns whether the file was written. Applies nothing.
    static bool Save();
    // The value of KorvathGraphicsSettings= when given and not empty; else, in a run with KorvathGraphicsSaveTest,
    // Validation/Graphics.json, and otherwise Configuration/Graphics.json, both in the saved-data folder.
    static std::string GetSettingsPath();
    // The game viewport's size rounded to whole pixels; 1920 x 1080 without a viewport or with a side not above 0.
    static FKorvathOutputSize GetOutputSize();

    // The settings, the plug-in's state and the rendered-frame counters for reports and profiler output.
    static FJsonObject BuildDiagnostics();
    // Sets an existing console variable from Value's "%g" text; a variable that does not exist is skipped.
    static void SetConsoleVariable(std::string_view Name, float Value);

    // Forgets everything, counters included, so the next call loads again from the current command line and
    // Initialize registers a new observer. Tests only: the game keeps the settings for the whole process.
    static void ResetForTests();
};

// A level limited to 0..2.
std::int32_t ClampSceneDetail(std::int32_t Level);
// The level the current command line's KorvathSceneDetail= asks for, limited to 0..2; nullopt when the switch is
// absent or its value is not an integer.
std::optional<std::int32_t> ReadSceneDetailSwitch();
