// Turns successive readings of one gamepad into key events by engine name: presses and releases of its buttons
// (the triggers count as buttons past a threshold), repeats of held buttons for menus, and its analog values.
#pragma once

#include "Engine/Input/GamepadState.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

enum class EGamepadKeyEventType : std::uint8_t
{
    Pressed,
    Released,
    Repeat,
};

struct FGamepadKeyEvent
{
    std::string_view Key; // engine key name, e.g. "Gamepad_DPad_Up"
    EGamepadKeyEventType Type = EGamepadKeyEventType::Pressed;
};

struct FGamepadAnalogValue
{
    std::string_view Key; // "Gamepad_LeftX" ... "Gamepad_RightTriggerAxis"
    float Value = 0.0f;   // sticks -1..1 (up and right positive), triggers 0..1
};

class FGamepadKeyTracker
{
public:
    // A trigger reads as pressed above this (0..255).
    static constexpr std::uint8_t TriggerThreshold = 30;
    // A held button repeats after RepeatDelay (s), then every RepeatInterval (s).
    static constexpr double RepeatDelay = 0.5;
    static constexpr double RepeatInterval = 0.1;

    // Compares State with the previous reading and returns its events in a fixed order: the buttons by bit, then
    // the left and right trigger. A pad that is not connected releases everything held. NowSeconds is any clock
    // that does not go back.
    std::vector<FGamepadKeyEvent> Update(const FGamepadState& State, double NowSeconds);

    // Releases everything held without events (focus lost, pad changed).
    void Reset();

    // The six analog keys of a reading.
    static std::array<FGamepadAnalogValue, 6> AnalogValues(const FGamepadState& State);

private:
    // Buttons bits, with two more for the triggers.
    std::uint32_t HeldMask(const FGamepadState& State) const;

    std::uint32_t Held = 0;
    std::array<double, 18> NextRepeat{}; // s, per bit of the held mask
};
