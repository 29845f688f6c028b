/*
 * Connects the input system to the engine's frame hooks: native events are passed on as they
 * arrive, and each frame start dispatches what was gathered. The gamepad backend is created at the
 * first frame rather than in Startup, because the headless check needs the engine. Shutdown undoes
 * both, so that a later Startup begins afresh.
 */
#include "Engine/Input/InputModule.h"

#include "Engine/Core/PlatformTime.h"
#include "Engine/Framework/FrameHooks.h"
#include "Engine/Framework/GameEngine.h"
#include "Engine/Framework/GameplayStatics.h"
#include "Engine/Framework/World.h"
#include "Engine/Input/Gamepads.h"
#include "Engine/Input/InputSystem.h"
#include "Engine/Input/SdlGamepadBackend.h"

#include <SDL.h>

#include <memory>

namespace
{
FDelegateHandle NativeEventHandle;
FDelegateHandle BeginFrameHandle;
std::unique_ptr<FSdlGamepadBackend> GamepadBackend;
bool bGamepadsTried = false;

void OnNativeEvent(const SDL_Event& Event)
{
    if (Event.type == SDL_WINDOWEVENT)
    {
        // The game's one window: the first window event names it.
        if (SDL_Window* Window = SDL_GetWindowFromID(Event.window.windowID);
            Window != nullptr && FInputSystem::Get().GetGameWindowHandle() != Window)
        {
            // Comes before HandleEvent, so a focus event has the last word over the focus read
            // from the window's flags.
            FInputSystem::Get().SetGameWindow(Window);
        }
    }
    FInputSystem::Get().HandleEvent(Event);
}

void OnBeginFrame(UGameEngine& Engine)
{
    if (!bGamepadsTried)
    {
        // Set before the attempt, so a headless run or a failed Initialize is not retried every
        // frame.
        bGamepadsTried = true;
        if (!Engine.IsHeadless())
        {
            auto Backend = std::make_unique<FSdlGamepadBackend>();
            if (Backend->Initialize())
            {
                GamepadBackend = std::move(Backend);
                FGamepads::SetBackend(GamepadBackend.get());
            }
        }
    }
    FInputSystem& Input = FInputSystem::Get();
    Input.SetWindowFocused(Engine.GetViewport().bHasFocus);
    Input.DispatchToPlayerController(UGameplayStatics::GetPlayerController(Engine.GetWorld(), 0),
                                     FPlatformTime::Seconds());
}
} // namespace

void FInputModule::Startup()
{
    // A second call binds nothing, which would otherwise handle each event twice.
    if (!NativeEventHandle.IsValid())
    {
        NativeEventHandle = FFrameHooks::OnNativeEvent().Add(&OnNativeEvent);
        BeginFrameHandle = FFrameHooks::OnBeginFrame().Add(&OnBeginFrame);
    }
}

void FInputModule::Shutdown()
{
    FFrameHooks::OnNativeEvent().Remove(NativeEventHandle);
    FFrameHooks::OnBeginFrame().Remove(BeginFrameHandle);
    NativeEventHandle.Reset();
    BeginFrameHandle.Reset();
    // FGamepads holds only a raw pointer, so it must be cleared before the reset destroys the
    // backend. A backend installed by other code stays in place.
    if (FGamepads::GetBackend() == GamepadBackend.get())
    {
        FGamepads::SetBackend(nullptr);
    }
    GamepadBackend.reset();
    bGamepadsTried = false;
}
