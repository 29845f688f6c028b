// Scripted gamepads for tests: the test sets each slot's state and reads back the rumble the game sent.
#pragma once

#include "Engine/Input/GamepadBackend.h"

#include <array>
#include <vector>

class FFakeGamepadBackend : public IGamepadBackend
{
public:
    struct FRumble
    {
        std::int32_t Slot = 0;
        std::uint16_t LowMotor = 0;
        std::uint16_t HighMotor = 0;
    };

    // What GetState answers for the slot from the next Update on (bConnected decides whether a pad is there).
    void SetPad(std::int32_t Slot, const FGamepadState& State);
    const std::vector<FRumble>& GetRumbleLog() const { return RumbleLog; }
    std::int32_t GetUpdateCount() const { return Updates; }

    void Update() override;
    FGamepadState GetState(std::int32_t Slot) const override;
    bool SetRumble(std::int32_t Slot, std::uint16_t LowMotor, std::uint16_t HighMotor) override;

private:
    std::array<FGamepadState, MaxSlots> Pending{};
    std::array<FGamepadState, MaxSlots> Current{};
    std::vector<FRumble> RumbleLog;
    std::int32_t Updates = 0;
};
