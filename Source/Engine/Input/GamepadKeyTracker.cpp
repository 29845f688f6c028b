/*
 * Turns successive gamepad readings into press, release and repeat events by comparing each
 * reading's bit mask of held keys with the previous one. Triggers count as keys once past a
 * threshold, and a separate stateless conversion supplies analog values. Update depends on the
 * mask and repeat times left by the call before.
 */
#include "Engine/Input/GamepadKeyTracker.h"

#include "Engine/Input/GamepadMath.h"
#include "Engine/Input/InputKeyNames.h"

namespace
{
// Placed just above the 16 bits that KeyForBit passes on as a button.
constexpr std::uint32_t LeftTriggerBit = 1u << 16;
constexpr std::uint32_t RightTriggerBit = 1u << 17;

std::string_view KeyForBit(std::uint32_t Bit)
{
    if (Bit == LeftTriggerBit)
    {
        return GamepadKeyNames::LeftTrigger;
    }
    if (Bit == RightTriggerBit)
    {
        return GamepadKeyNames::RightTrigger;
    }
    return KeyNameFromGamepadButton(static_cast<std::uint16_t>(Bit));
}
} // namespace

std::uint32_t FGamepadKeyTracker::HeldMask(const FGamepadState& State) const
{
    // A disconnected pad holds nothing, so unplugging it releases every held key on the next
    // Update.
    if (!State.bConnected)
    {
        return 0;
    }
    std::uint32_t Mask = State.Buttons;
    // Strictly greater: a trigger resting exactly at the threshold is not held.
    if (State.LeftTrigger > TriggerThreshold)
    {
        Mask |= LeftTriggerBit;
    }
    if (State.RightTrigger > TriggerThreshold)
    {
        Mask |= RightTriggerBit;
    }
    return Mask;
}

std::vector<FGamepadKeyEvent> FGamepadKeyTracker::Update(const FGamepadState& State, double NowSeconds)
{
    std::vector<FGamepadKeyEvent> Events;
    const std::uint32_t Now = HeldMask(State);
    for (std::size_t Index = 0; Index < NextRepeat.size(); ++Index)
    {
        const std::uint32_t Bit = 1u << Index;
        const std::string_view Key = KeyForBit(Bit);
        // Bits without a key name produce no events.
        if (Key.empty())
        {
            continue;
        }
        const bool bWas = (Held & Bit) != 0;
        const bool bIs = (Now & Bit) != 0;
        if (bIs && !bWas)
        {
            Events.push_back({Key, EGamepadKeyEventType::Pressed});
            // The first repeat waits RepeatDelay; later ones follow at RepeatInterval.
            NextRepeat[Index] = NowSeconds + RepeatDelay;
        }
        else if (!bIs && bWas)
        {
            Events.push_back({Key, EGamepadKeyEventType::Released});
        }
        else if (bIs && NowSeconds >= NextRepeat[Index])
        {
            Events.push_back({Key, EGamepadKeyEventType::Repeat});
            // One repeat per update at most: a long frame does not flood a menu.
            NextRepeat[Index] = NowSeconds + RepeatInterval;
        }
    }
    Held = Now;
    return Events;
}

void FGamepadKeyTracker::Reset()
{
    // Sends no releases, and a key still down counts as newly pressed on the next Update. Old
    // repeat times are harmless because a press overwrites them.
    Held = 0;
}

std::array<FGamepadAnalogValue, 6> FGamepadKeyTracker::AnalogValues(const FGamepadState& State)
{
    return {{{GamepadKeyNames::LeftX, StickToAnalog(State.ThumbLX)},
             {GamepadKeyNames::LeftY, StickToAnalog(State.ThumbLY)},
             {GamepadKeyNames::RightX, StickToAnalog(State.ThumbRX)},
             {GamepadKeyNames::RightY, StickToAnalog(State.ThumbRY)},
             {GamepadKeyNames::LeftTriggerAxis, TriggerToAnalog(State.LeftTrigger)},
             {GamepadKeyNames::RightTriggerAxis, TriggerToAnalog(State.RightTrigger)}}};
}
