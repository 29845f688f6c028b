// Gamepads through SDL2 game controllers: each one plugged in takes the first free slot of 0-3 and keeps it until
// it is unplugged. SDL's axes are turned into the XInput shape (sticks up positive, triggers 0..255).
#pragma once

#include "Engine/Input/GamepadBackend.h"

#include <array>

struct _SDL_GameController;

class FSdlGamepadBackend : public IGamepadBackend
{
public:
    ~FSdlGamepadBackend() override;

    // Starts SDL's game-controller support; false when it is unavailable (every slot then stays empty).
    bool Initialize();

    void Update() override;
    FGamepadState GetState(std::int32_t Slot) const override;
    bool SetRumble(std::int32_t Slot, std::uint16_t LowMotor, std::uint16_t HighMotor) override;

    // Lifetime of one rumble command (ms); the game sends one every frame.
    static constexpr std::uint32_t RumbleMilliseconds = 100;

private:
    struct FSlot
    {
        _SDL_GameController* Controller = nullptr;
        std::int32_t InstanceId = -1;
        FGamepadState State;
    };
    std::array<FSlot, MaxSlots> Slots{};
    bool bInitialized = false;
};
