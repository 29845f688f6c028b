// The engine object of a running game: the game instance, the current world, level travel with its events, the
// game viewport and the game-thread frame.
#pragma once

#include "Engine/Framework/EngineTypes.h"
#include "Engine/Object/MulticastDelegate.h"
#include "Engine/Object/Object.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class UGameInstance;

// The game window's client area as the game sees it; headless it is a virtual 1920 x 1080 window in front.
struct FGameViewport
{
    std::int32_t SizeX = 1920; // pixels
    std::int32_t SizeY = 1080; // pixels
    bool bHasFocus = true;     // the game window is the one in front and receives keyboard input
};

// Timings and counts of the last completed frame; zero where nothing measured them (no renderer, no GPU timer).
struct FFrameStatistics
{
    float GameThreadMs = 0.0f;   // ms, the game thread's work in the frame (events, tick, draw, end of frame)
    float RenderThreadMs = 0.0f; // ms
    float GpuMs = 0.0f;          // ms
    std::uint32_t DrawCalls = 0;
    std::uint32_t Primitives = 0;
};

class UGameEngine : public UObject
{
    DROVANE_CLASS(UGameEngine, UObject)
public:
    // The first engine constructed becomes the process's engine until it is destroyed.
    UGameEngine();
    ~UGameEngine() override;
    // The process's engine, or nullptr when none runs.
    static UGameEngine* Get();

    // Creates the game instance (GameInstanceClass, or UGameInstance when null), runs its Init, then loads
    // StartMap as a travel does. False when the instance cannot be made or the first map fails to load (the
    // travel-failure event has then been raised).
    bool Start(const UClass* GameInstanceClass, std::string_view StartMap, std::string_view Options = {});
    // The game-thread part of a frame: the world's tick groups (with the physics hand-off), then tickable objects.
    void Tick(float DeltaSeconds);
    // Closes the frame after drawing: input edges are cleared, a pending travel runs, destroyed objects are freed.
    void EndFrame();
    // Ends the world (EndPlay with Quit), then shuts the game instance down (its subsystems last) and frees both.
    void Shutdown();

    // Travel to MapName ("/Game/Maps/MainScreen"), carried out when the current frame ends; the last request of a
    // frame wins. Absolute travel takes only Options; relative travel keeps the current world's options first.
    void OpenLevel(std::string_view MapName, bool bAbsolute = true, std::string_view Options = {});
    bool HasPendingTravel() const { return PendingTravel.has_value(); }

    // Raised when a map cannot be loaded, with the current world (nullptr at start-up), the kind and a message.
    // A map that is not registered fails before the current world is touched (PackageMissing); so does one whose
    // loading fails (LoadMapFailure).
    TMulticastDelegate<void(UWorld*, ETravelFailure, const std::string&)> OnTravelFailure;

    UWorld* GetWorld() const override { return CurrentWorld; }
    UGameInstance* GetGameInstance() const { return GameInstance; }
    FGameViewport& GetViewport() { return Viewport; }
    const FGameViewport& GetViewport() const { return Viewport; }
    // Frames ticked so far.
    std::uint64_t GetFrameCounter() const { return FrameCounter; }
    // Filled by the application (game thread) and the renderer at the end of each frame.
    FFrameStatistics& GetFrameStatistics() { return FrameStatistics; }
    const FFrameStatistics& GetFrameStatistics() const { return FrameStatistics; }

    // How the application runs the engine: headless (no window; the viewport is virtual and counts as in front)
    // and with the null renderer (nothing is drawn). Set by the application before Start.
    void SetRunMode(bool bInHeadless, bool bInNullRenderer)
    {
        bHeadless = bInHeadless;
        bNullRenderer = bInNullRenderer;
    }
    bool IsHeadless() const { return bHeadless; }
    bool IsNullRenderer() const { return bNullRenderer; }

private:
    struct FPendingTravel
    {
        std::string MapName;
        std::string Options;
    };
    bool LoadMap(const std::string& MapName, const std::string& Options);

    UGameInstance* GameInstance = nullptr;
    UWorld* CurrentWorld = nullptr;
    std::optional<FPendingTravel> PendingTravel;
    FGameViewport Viewport;
    FFrameStatistics FrameStatistics;
    std::uint64_t FrameCounter = 0;
    bool bShutDown = false;
    bool bHeadless = true;
    bool bNullRenderer = false;
};
