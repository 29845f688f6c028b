// One reading of a game controller or wheel in the fixed layout the game's device code relies on: eight axis slots
// (X, Y, Z, Rx, Ry, Rz, slider 0, slider 1) on -32768..32767, four point-of-view hats, 128 buttons.
#pragma once

#include <array>
#include <cstdint>

struct FJoystickState
{
    static constexpr std::int32_t NumAxisSlots = 8;
    static constexpr std::int32_t NumPovs = 4;
    static constexpr std::int32_t NumButtons = 128;
    static constexpr std::uint32_t PovCentered = 0xFFFFFFFFu;
    static constexpr std::uint8_t ButtonPressed = 0x80;

    std::array<std::int32_t, NumAxisSlots> Axes{}; // -32768..32767 each; 0 for a slot the device lacks
    // Hundredths of a degree clockwise from up (0, 4500, ..., 31500), or PovCentered.
    std::array<std::uint32_t, NumPovs> Povs{PovCentered, PovCentered, PovCentered, PovCentered};
    std::array<std::uint8_t, NumButtons> Buttons{}; // ButtonPressed (high bit) while held, else 0

    bool IsButtonPressed(std::int32_t Button) const
    {
        return Button >= 0 && Button < NumButtons && (Buttons[static_cast<std::size_t>(Button)] & ButtonPressed) != 0;
    }
};

// A raw axis reading on the device's own range, scaled linearly so that Min gives -32768 and Max gives 32767, then
// clamped. A range without width (Max <= Min) reads 0.
std::int32_t ScaleAxisToSlotRange(std::int64_t Raw, std::int64_t Min, std::int64_t Max);

// Hat direction bits (1 up, 2 right, 4 down, 8 left, as SDL gives them) as a point-of-view angle; no bits, or
// opposite bits together, read as centred.
std::uint32_t PovFromHatBits(std::uint8_t Bits);
