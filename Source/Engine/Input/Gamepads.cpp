/*
 * Forwards calls to one shared backend pointer, which it does not own, and answers as if no pad
 * were there while it is null.
 */
#include "Engine/Input/Gamepads.h"

namespace
{
IGamepadBackend* Backend = nullptr;
}

void FGamepads::SetBackend(IGamepadBackend* InBackend)
{
    Backend = InBackend;
}

IGamepadBackend* FGamepads::GetBackend()
{
    return Backend;
}

void FGamepads::Update()
{
    if (Backend != nullptr)
    {
        Backend->Update();
    }
}

bool FGamepads::GetState(std::int32_t Slot, FGamepadState& OutState)
{
    OutState = Backend != nullptr ? Backend->GetState(Slot) : FGamepadState();
    // Clears every field of an absent pad's state, so no leftover button or axis value reaches the
    // caller.
    if (!OutState.bConnected)
    {
        OutState = FGamepadState();
    }
    return OutState.bConnected;
}

bool FGamepads::SetState(std::int32_t Slot, std::uint16_t LowMotor, std::uint16_t HighMotor)
{
    return Backend != nullptr && Backend->SetRumble(Slot, LowMotor, HighMotor);
}

std::int32_t FGamepads::GetFirstConnectedSlot()
{
    for (std::int32_t Slot = 0; Slot < IGamepadBackend::MaxSlots; ++Slot)
    {
        FGamepadState State;
        if (GetState(Slot, State))
        {
            return Slot;
        }
    }
    // The input system passes this on to GetState, so a backend is also asked for slot -1.
    return -1;
}
