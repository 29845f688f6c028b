/*
 * Double-buffers scripted pad states: written states stay pending until Update copies all slots at
 * once, so readings hold steady between updates.
 */
#include "Engine/Input/FakeGamepadBackend.h"

void FFakeGamepadBackend::SetPad(std::int32_t Slot, const FGamepadState& State)
{
    if (Slot >= 0 && Slot < MaxSlots)
    {
        Pending[static_cast<std::size_t>(Slot)] = State;
    }
}

void FFakeGamepadBackend::Update()
{
    Current = Pending;
    ++Updates;
}

FGamepadState FFakeGamepadBackend::GetState(std::int32_t Slot) const
{
    return Slot >= 0 && Slot < MaxSlots ? Current[static_cast<std::size_t>(Slot)] : FGamepadState();
}

bool FFakeGamepadBackend::SetRumble(std::int32_t Slot, std::uint16_t LowMotor, std::uint16_t HighMotor)
{
    // Goes by the current state, so a pad set but not yet updated refuses rumble and logs nothing.
    if (!GetState(Slot).bConnected)
    {
        return false;
    }
    RumbleLog.push_back(FRumble{Slot, LowMotor, HighMotor});
    return true;
}
