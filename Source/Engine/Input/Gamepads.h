// The game's view of the gamepads in slots 0-3, in the XInput manner: read a slot's state, send a slot its rumble.
// The input system installs the SDL backend at start-up; tests install a fake. Game thread only.
#pragma once

#include "Engine/Input/GamepadBackend.h"

struct FGamepads
{
    // The backend to answer from (not owned; nullptr: no pads at all).
    static void SetBackend(IGamepadBackend* Backend);
    static IGamepadBackend* GetBackend();

    // Fetches new readings from the backend; the input system calls it once per frame before the game reads.
    static void Update();
    // True when a pad is in the slot; OutState is its last reading (a cleared state when there is none).
    static bool GetState(std::int32_t Slot, FGamepadState& OutState);
    // Rumble motor speeds 0..65535; false when no pad is in the slot.
    static bool SetState(std::int32_t Slot, std::uint16_t LowMotor, std::uint16_t HighMotor);
    // The lowest slot with a pad, or -1.
    static std::int32_t GetFirstConnectedSlot();
};
