// What the keyboard, mouse and gamepad gave the vehicle in one frame: keys by engine name (held and just pressed),
// the mouse's movement, and the reading of the gamepad in use.
#pragma once

#include "Engine/Input/GamepadState.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

// Hashes key names by their text, so that a lookup by string_view builds no string.
struct FKorvathKeyNameHash
{
    using is_transparent = void;
    std::size_t operator()(std::string_view Key) const { return std::hash<std::string_view>{}(Key); }
};

using FKorvathKeyNameSet = std::unordered_set<std::string, FKorvathKeyNameHash, std::equal_to<>>;

struct FKorvathControlFrame
{
    FKorvathKeyNameSet Held;          // engine key names held down
    FKorvathKeyNameSet Pressed;       // engine key names that went down this frame
    std::optional<FGamepadState> Pad; // the gamepad in use; empty without one
    double MouseDeltaX = 0.0;         // pixels
    double MouseDeltaY = 0.0;         // pixels
    double MouseWheel = 0.0;          // notches

    bool IsHeld(std::string_view Key) const { return Held.contains(Key); }
    bool WasPressed(std::string_view Key) const { return Pressed.contains(Key); }
    // A gamepad button (FGamepadButtons bit) held on the pad in use.
    bool IsPadHeld(std::uint16_t Button) const { return Pad.has_value() && (Pad->Buttons & Button) != 0; }
};
