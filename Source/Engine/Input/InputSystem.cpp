/*
 * Gathers input between frames and hands it to the player controller in one dispatch. Keys queue
 * up in order of arrival, mouse movement and wheel turns are summed, and the mouse position keeps
 * its latest value. The dispatch then reads the first connected pad, turns its changes into key
 * events through the tracker, and empties what was gathered. Focus decides what gets through:
 * without it, queued input is dropped and the pad is treated as disconnected.
 */
#include "Engine/Input/InputSystem.h"

#include "Engine/Framework/PlayerController.h"
#include "Engine/Input/Gamepads.h"
#include "Engine/Input/InputKeyNames.h"

#include <SDL.h>

namespace
{
// The headless run's window: only its address is used, as a handle that is never null.
char VirtualWindow = 0;
} // namespace

FInputSystem& FInputSystem::Get()
{
    static FInputSystem Instance;
    return Instance;
}

void FInputSystem::SetGameWindow(SDL_Window* InWindow)
{
    Window = InWindow;
    // Reads the current focus at once, since the window may have gained it before its events were
    // handled here. No window counts as focused.
    bWindowFocused = Window == nullptr || (SDL_GetWindowFlags(Window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

void* FInputSystem::GetGameWindowHandle() const
{
    return Window != nullptr ? static_cast<void*>(Window) : static_cast<void*>(&VirtualWindow);
}

bool FInputSystem::IsGameWindowForeground() const
{
    return bWindowFocused;
}

void FInputSystem::HandleEvent(const SDL_Event& Event)
{
    switch (Event.type)
    {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // The controller keeps held state itself; repeats of a held key say nothing new.
        if (Event.key.repeat == 0)
        {
            const std::string_view Name = KeyNameFromSdlKeycode(Event.key.keysym.sym);
            if (!Name.empty())
            {
                QueueKey(Name, Event.type == SDL_KEYDOWN);
            }
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    {
        const std::string_view Name = KeyNameFromSdlMouseButton(Event.button.button);
        if (!Name.empty())
        {
            QueueKey(Name, Event.type == SDL_MOUSEBUTTONDOWN);
        }
        break;
    }
    case SDL_MOUSEMOTION:
        QueueMouseMotion(static_cast<float>(Event.motion.xrel), static_cast<float>(Event.motion.yrel),
                         static_cast<float>(Event.motion.x), static_cast<float>(Event.motion.y));
        break;
    case SDL_MOUSEWHEEL:
        // A flipped wheel reports the opposite sign, so negating it gives one direction on every
        // system. preciseY keeps fractions of a notch.
        QueueMouseWheel(Event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -Event.wheel.preciseY : Event.wheel.preciseY);
        break;
    case SDL_WINDOWEVENT:
        if (Event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
        {
            SetWindowFocused(true);
        }
        else if (Event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
        {
            SetWindowFocused(false);
        }
        break;
    default:
        break;
    }
}

void FInputSystem::QueueKey(std::string_view KeyName, bool bPressed)
{
    // The name is copied, so the caller's text need not outlive the call.
    Keys.push_back(FQueuedKey{std::string(KeyName), bPressed});
}

void FInputSystem::QueueMouseMotion(float DeltaX, float DeltaY, float PositionX, float PositionY)
{
    // Movement adds up over a frame while the position is replaced: deltas of 3 and 4 reach the
    // controller as one delta of 7.
    MouseDeltaX += DeltaX;
    MouseDeltaY += DeltaY;
    MouseX = PositionX;
    MouseY = PositionY;
    bHasMousePosition = true;
}

void FInputSystem::QueueMouseWheel(float Notches)
{
    MouseWheel += Notches;
}

void FInputSystem::SetWindowFocused(bool bFocused)
{
    // Remembers the loss until the next dispatch, so focus lost and regained within one frame
    // still releases held keys.
    if (bWindowFocused && !bFocused)
    {
        bFocusWasLost = true;
    }
    bWindowFocused = bFocused;
}

void FInputSystem::DispatchToPlayerController(APlayerController* Controller, double NowSeconds)
{
    FGamepads::Update();
    const std::int32_t Slot = FGamepads::GetFirstConnectedSlot();
    FGamepadState Pad;
    // With no pad the slot is -1 and Pad comes back cleared, which the tracker reads as everything
    // released.
    FGamepads::GetState(Slot, Pad);
    if (Slot != GamepadSlot)
    {
        // Another pad took over: what the old one held is released below by its empty reading.
        LastGamepadEvents = GamepadKeys.Update(FGamepadState(), NowSeconds);
        GamepadSlot = Slot;
    }
    else
    {
        LastGamepadEvents.clear();
    }
    const bool bInFront = IsGameWindowForeground();
    // The tracker runs even without focus: an empty reading makes it release what the pad held.
    // After a change of slot it starts with nothing held, so a button already down on the new pad
    // counts as a fresh press.
    const std::vector<FGamepadKeyEvent> PadEvents = GamepadKeys.Update(bInFront ? Pad : FGamepadState(), NowSeconds);
    LastGamepadEvents.insert(LastGamepadEvents.end(), PadEvents.begin(), PadEvents.end());

    if (Controller != nullptr)
    {
        // Flushing comes before the queued keys, as it would otherwise wipe out presses made after
        // focus returned.
        if (bFocusWasLost)
        {
            Controller->FlushPressedKeys();
        }
        if (bInFront)
        {
            for (const FQueuedKey& Key : Keys)
            {
                Controller->InputKey(FKey(Key.Name), Key.bPressed);
            }
            if (MouseDeltaX != 0.0f || MouseDeltaY != 0.0f)
            {
                Controller->InputMouseDelta(MouseDeltaX, MouseDeltaY);
            }
            if (MouseWheel != 0.0f)
            {
                Controller->InputMouseWheel(MouseWheel);
            }
        }
        // Stands outside the focus check so that the pad's releases still arrive when the window
        // is not in front; the empty reading yields no presses then.
        for (const FGamepadKeyEvent& Event : LastGamepadEvents)
        {
            // Repeats stay in LastGamepadEvents for the widgets; to the controller they would look
            // like releases.
            if (Event.Type != EGamepadKeyEventType::Repeat)
            {
                Controller->InputKey(FKey(Event.Key), Event.Type == EGamepadKeyEventType::Pressed);
            }
        }
        // Once the mouse has moved, its last position is sent in every dispatch, with or without
        // focus.
        if (bHasMousePosition)
        {
            Controller->SetMousePosition(MouseX, MouseY);
        }
    }
    // Runs without a controller or focus too, so old input never surfaces in a later frame.
    Keys.clear();
    MouseDeltaX = MouseDeltaY = MouseWheel = 0.0f;
    bFocusWasLost = false;
}

void FInputSystem::Reset()
{
    *this = FInputSystem();
}
