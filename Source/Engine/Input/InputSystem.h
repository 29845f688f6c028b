// The input step of each frame: SDL's keyboard, mouse and window events are gathered as they arrive, and once per
// frame the keys, mouse movement and the first connected gamepad's buttons reach the player controller by engine
// key name. It also answers whether the game window is in front; a headless run's virtual window always is.
// Game thread only.
#pragma once

#include "Engine/Input/GamepadKeyTracker.h"

#include <cstdint>
#include <string>
#include <vector>

class APlayerController;
union SDL_Event;
struct SDL_Window;

class FInputSystem
{
public:
    static FInputSystem& Get();

    // The game window (nullptr: headless, a virtual window that starts in front and focused, and stays so since
    // no window events arrive for it).
    void SetGameWindow(SDL_Window* Window);
    // The native handle the wheel manager binds devices to: the SDL window, or the virtual window's handle.
    void* GetGameWindowHandle() const;
    // Whether the game window has input focus (the foreground-window test of the game's input step).
    bool IsGameWindowForeground() const;

    // One event from the application's SDL event loop. Events the input system has no use for are ignored.
    void HandleEvent(const SDL_Event& Event);
    // The same for tests and synthetic input: a key by engine name, mouse motion in pixels, wheel notches,
    // window focus.
    void QueueKey(std::string_view KeyName, bool bPressed);
    void QueueMouseMotion(float DeltaX, float DeltaY, float PositionX, float PositionY);
    void QueueMouseWheel(float Notches);
    void SetWindowFocused(bool bFocused);

    // Polls the gamepads (FGamepads) and hands everything gathered since the last call to Controller (may be
    // nullptr: the input is dropped). While the window is not in front no key reaches the controller, and losing
    // focus releases every held key. NowSeconds drives the gamepad's repeats.
    void DispatchToPlayerController(APlayerController* Controller, double NowSeconds);

    // The gamepad key events of the last dispatch (for the widget layer's routing), with their repeats.
    const std::vector<FGamepadKeyEvent>& GetLastGamepadEvents() const { return LastGamepadEvents; }

    // Forgets everything gathered and the window (tests).
    void Reset();

private:
    struct FQueuedKey
    {
        std::string Name;
        bool bPressed = false;
    };

    SDL_Window* Window = nullptr;
    bool bWindowFocused = true;
    bool bFocusWasLost = false;
    std::vector<FQueuedKey> Keys;
    float MouseDeltaX = 0.0f;
    float MouseDeltaY = 0.0f;
    float MouseWheel = 0.0f;
    float MouseX = 0.0f;
    float MouseY = 0.0f;
    bool bHasMousePosition = false;
    FGamepadKeyTracker GamepadKeys;
    std::int32_t GamepadSlot = -1; // the slot whose keys reach the controller
    std::vector<FGamepadKeyEvent> LastGamepadEvents;
};
