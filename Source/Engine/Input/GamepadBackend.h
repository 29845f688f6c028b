// The source of gamepad states for slots 0-3, and of their rumble motors.
#pragma once

#include "Engine/Input/GamepadState.h"

#include <cstdint>

class IGamepadBackend
{
public:
    static constexpr std::int32_t MaxSlots = 4;

    virtual ~IGamepadBackend() = default;

    // Takes in pads plugged in or out since the last call and fetches new readings. Once per frame.
    virtual void Update() = 0;
    // The pad in Slot (0..3); bConnected false for an empty or invalid slot.
    virtual FGamepadState GetState(std::int32_t Slot) const = 0;
    // Motor speeds 0..65535 (low: the heavy, slow motor; high: the light, fast one). A command lasts a short time,
    // so a game that stops sending stops the rumble. False when no pad is in the slot.
    virtual bool SetRumble(std::int32_t Slot, std::uint16_t LowMotor, std::uint16_t HighMotor) = 0;
};
