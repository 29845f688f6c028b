/*
 * Polls SDL in Update and keeps one finished snapshot per slot, so GetState just copies what the
 * last Update stored. Update works in a fixed order: it refreshes SDL, empties the slots of
 * unplugged pads, seats new pads, then reads buttons and axes. Until Initialize succeeds, Update
 * returns at once and the slots stay empty. SetRumble bypasses the snapshots and goes straight to
 * the open pad.
 */
#include "Engine/Input/SdlGamepadBackend.h"

#include "Engine/Input/GamepadMath.h"

#include <SDL.h>

FSdlGamepadBackend::~FSdlGamepadBackend()
{
    // Pads are closed while the SDL subsystem that owns their handles is still running.
    for (FSlot& Slot : Slots)
    {
        if (Slot.Controller != nullptr)
        {
            SDL_GameControllerClose(Slot.Controller);
        }
    }
    if (bInitialized)
    {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
}

bool FSdlGamepadBackend::Initialize()
{
    if (!bInitialized)
    {
        // A failed start leaves the flag false, so a later call tries again.
        bInitialized = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    }
    return bInitialized;
}

void FSdlGamepadBackend::Update()
{
    if (!bInitialized)
    {
        return;
    }
    SDL_GameControllerUpdate();
    // Unplugged pads are dropped before new ones are looked for, so a freed slot can be filled
    // again in the same Update.
    for (FSlot& Slot : Slots)
    {
        if (Slot.Controller != nullptr && SDL_GameControllerGetAttached(Slot.Controller) != SDL_TRUE)
        {
            SDL_GameControllerClose(Slot.Controller);
            Slot = FSlot();
        }
    }
    const int Count = SDL_NumJoysticks();
    for (int Index = 0; Index < Count; ++Index)
    {
        if (SDL_IsGameController(Index) != SDL_TRUE)
        {
            continue;
        }
        // Index is just a position in SDL's current list and shifts as devices come and go. The
        // instance id stays with a device while it is plugged in, so it is what tells whether a
        // pad already has a slot.
        const SDL_JoystickID Instance = SDL_JoystickGetDeviceInstanceID(Index);
        bool bKnown = false;
        for (const FSlot& Slot : Slots)
        {
            bKnown = bKnown || (Slot.Controller != nullptr && Slot.InstanceId == Instance);
        }
        if (bKnown)
        {
            continue;
        }
        for (FSlot& Slot : Slots)
        {
            if (Slot.Controller == nullptr)
            {
                Slot.Controller = SDL_GameControllerOpen(Index);
                // If opening fails the slot stays empty, and the pad is tried again on the next
                // Update.
                Slot.InstanceId = Slot.Controller != nullptr ? Instance : -1;
                // One pad takes one slot. With no slot free the loop ends without opening the pad,
                // which gets another chance on a later Update.
                break;
            }
        }
    }
    static constexpr std::pair<SDL_GameControllerButton, std::uint16_t> ButtonMap[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, FGamepadButtons::DPadUp},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, FGamepadButtons::DPadDown},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, FGamepadButtons::DPadLeft},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, FGamepadButtons::DPadRight},
        {SDL_CONTROLLER_BUTTON_START, FGamepadButtons::Start},
        {SDL_CONTROLLER_BUTTON_BACK, FGamepadButtons::Back},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, FGamepadButtons::LeftThumb},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, FGamepadButtons::RightThumb},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, FGamepadButtons::LeftShoulder},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, FGamepadButtons::RightShoulder},
        {SDL_CONTROLLER_BUTTON_A, FGamepadButtons::A},
        {SDL_CONTROLLER_BUTTON_B, FGamepadButtons::B},
        {SDL_CONTROLLER_BUTTON_X, FGamepadButtons::X},
        {SDL_CONTROLLER_BUTTON_Y, FGamepadButtons::Y},
    };
    for (FSlot& Slot : Slots)
    {
        if (Slot.Controller == nullptr)
        {
            Slot.State = FGamepadState();
            continue;
        }
        // Built from scratch, so a button released since the last Update leaves no bit behind.
        FGamepadState State;
        State.bConnected = true;
        for (const auto& [SdlButton, Bit] : ButtonMap)
        {
            if (SDL_GameControllerGetButton(Slot.Controller, SdlButton) != 0)
            {
                State.Buttons |= Bit;
            }
        }
        State.LeftTrigger =
            TriggerFromSdlAxis(SDL_GameControllerGetAxis(Slot.Controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
        State.RightTrigger =
            TriggerFromSdlAxis(SDL_GameControllerGetAxis(Slot.Controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
        State.ThumbLX = SDL_GameControllerGetAxis(Slot.Controller, SDL_CONTROLLER_AXIS_LEFTX);
        State.ThumbLY = FlipStickAxis(SDL_GameControllerGetAxis(Slot.Controller, SDL_CONTROLLER_AXIS_LEFTY));
        State.ThumbRX = SDL_GameControllerGetAxis(Slot.Controller, SDL_CONTROLLER_AXIS_RIGHTX);
        State.ThumbRY = FlipStickAxis(SDL_GameControllerGetAxis(Slot.Controller, SDL_CONTROLLER_AXIS_RIGHTY));
        const FGamepadState& Previous = Slot.State;
        // A pad's first reading counts as a change even if all its controls are at rest, because
        // the previous state was not connected.
        const bool bChanged = Previous.Buttons != State.Buttons || Previous.LeftTrigger != State.LeftTrigger ||
                              Previous.RightTrigger != State.RightTrigger || Previous.ThumbLX != State.ThumbLX ||
                              Previous.ThumbLY != State.ThumbLY || Previous.ThumbRX != State.ThumbRX ||
                              Previous.ThumbRY != State.ThumbRY || !Previous.bConnected;
        // The number rises by one only when the reading differs, so a reader can compare two
        // numbers to learn whether anything moved. It has to be carried over because State is a
        // fresh object.
        State.PacketNumber = Previous.PacketNumber + (bChanged ? 1u : 0u);
        Slot.State = State;
    }
}

FGamepadState FSdlGamepadBackend::GetState(std::int32_t Slot) const
{
    // A slot number out of range reads as a default state instead of indexing the array.
    return Slot >= 0 && Slot < MaxSlots ? Slots[static_cast<std::size_t>(Slot)].State : FGamepadState();
}

bool FSdlGamepadBackend::SetRumble(std::int32_t Slot, std::uint16_t LowMotor, std::uint16_t HighMotor)
{
    // False means that the slot is out of range or holds no open pad.
    if (Slot < 0 || Slot >= MaxSlots || Slots[static_cast<std::size_t>(Slot)].Controller == nullptr)
    {
        return false;
    }
    // A pad without motors refuses; the game does not depend on the answer.
    SDL_GameControllerRumble(Slots[static_cast<std::size_t>(Slot)].Controller, LowMotor, HighMotor, RumbleMilliseconds);
    return true;
}
