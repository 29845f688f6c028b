// The program's main(): the command line, a window or a headless run, the frame loop, the module start-up hook
// and the exit code. The game executable's main() calls RunApplication.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class UClass;

// What the game executable supplies.
struct FApplicationSetup
{
    // The game instance class; nullptr runs the plain UGameInstance.
    const UClass* GameInstanceClass = nullptr;
    // The first map ("/Game/Maps/MainScreen") and its travel options.
    std::string StartMap;
    std::string StartOptions;
    std::string WindowTitle = "Drovane";
    // The game module's start-up: runs once, after the command line is set and before the game instance exists
    // (maps and subsystem classes are registered here).
    std::function<void()> StartupModule;
};

// How the command line asks the application to run.
struct FApplicationRunOptions
{
    // No window: -Headless, or no display to open one on.
    bool bHeadless = false;
    // -NullRHI: nothing is drawn.
    bool bNullRenderer = false;
    // Frames per second of the fixed frame delta (-FixedFrameRate=N, N in (0, 1000]); headless runs default to 60.
    // Without it a windowed run measures each frame's delta.
    std::optional<double> FixedFrameRate;
    // -Watchdog=SECONDS (> 0): the longest the run may last on the wall clock; 0 = no limit.
    double WatchdogSeconds = 0.0;
    // Off for -SingleThread, -NoThreading and -OneThread: parallel loops run on their caller.
    bool bThreading = true;
    // Window client size in pixels (-ResX=, -ResY=, each in [320, 7680]); headless viewports are 1920 x 1080.
    std::int32_t WindowSizeX = 1280;
    std::int32_t WindowSizeY = 720;
};

constexpr std::int32_t StartFailureExitCode = 1; // the first map could not be loaded
constexpr std::int32_t WatchdogExitCode = 3;     // the wall-clock limit of -Watchdog ended the run
// How long the watchdog waits for the game thread to honour its forced exit before it ends the process.
constexpr double WatchdogGraceSeconds = 5.0;

// Reads the switches above from the command line already set; bHasDisplay tells whether a window could be opened.
FApplicationRunOptions ParseRunOptions(bool bHasDisplay);

// Runs the game and returns the process exit code: the code of an orderly exit request (after the world has ended
// and the game instance has shut down), the code of a forced one (at once, without either), WatchdogExitCode, or
// StartFailureExitCode.
int RunApplication(int Argc, const char* const* Argv, const FApplicationSetup& Setup);
