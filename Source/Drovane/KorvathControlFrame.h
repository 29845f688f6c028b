// What the keyboard, mouse and gamepad gave the vehicle in one frame: keys by engine name (held and just pressed),
// the mouse's movement, and the reading of the gamepad in use.
#pragma once

#include "Engine/Input/GamepadState.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

struct FKorvathControlFrame
{
    std::unordered_set<std::string> Held;    // engine key names held down
    std::unordered_set<std::string> Pressed; // engine key names that went down this frame
    std::optional<FGamepadState> Pad;        // the gamepad in use; empty without one
    double MouseDeltaX = 0.0;                // pixels
    double MouseDeltaY = 0.0;                // pixels
    double MouseWheel = 0.0;                 // notches

    bool IsHeld(std::string_view Key) const { return Held.contains(std::string(Key)); }
    bool WasPressed(std::string_view Key) const { return Pressed.contains(std::string(Key)); }
    // A gamepad button (FGamepadButtons bit) held on the pad in use.
    bool IsPadHeld(std::uint16_t Button) const { return Pad.has_value() && (Pad->Buttons & Button) != 0; }
};
