/*
 * Turns raw device readings into the units of FJoystickState, with no state of its own.
 */
#include "Engine/Input/JoystickState.h"

#include <algorithm>
#include <cmath>

std::int32_t ScaleAxisToSlotRange(std::int64_t Raw, std::int64_t Min, std::int64_t Max)
{
    if (Max <= Min)
    {
        return 0;
    }
    // Both operands become doubles before the subtraction, so a very wide range cannot overflow
    // 64-bit integers.
    const double Alpha =
        (static_cast<double>(Raw) - static_cast<double>(Min)) / (static_cast<double>(Max) - static_cast<double>(Min));
    // Adding 0.5 before floor rounds to the nearest step. On a 0..255 range, Raw 128 gives 128 *
    // 257 - 32768 = 128.
    const double Scaled = std::floor(-32768.0 + Alpha * 65535.0 + 0.5);
    return static_cast<std::int32_t>(std::clamp(Scaled, -32768.0, 32767.0));
}

std::uint32_t PovFromHatBits(std::uint8_t Bits)
{
    const bool bUp = (Bits & 1) != 0;
    const bool bRight = (Bits & 2) != 0;
    const bool bDown = (Bits & 4) != 0;
    const bool bLeft = (Bits & 8) != 0;
    if ((bUp && bDown) || (bLeft && bRight))
    {
        return FJoystickState::PovCentered;
    }
    if (bUp)
    {
        return bRight ? 4500u : bLeft ? 31500u : 0u;
    }
    if (bDown)
    {
        return bRight ? 13500u : bLeft ? 22500u : 18000u;
    }
    if (bRight)
    {
        return 9000u;
    }
    if (bLeft)
    {
        return 27000u;
    }
    return FJoystickState::PovCentered;
}
