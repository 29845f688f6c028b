/*
 * Stateless conversions that keep extreme axis readings inside their target range.
 */
#include "Engine/Input/GamepadMath.h"

#include <algorithm>

std::uint8_t TriggerFromSdlAxis(std::int16_t Value)
{
    const std::int32_t Positive = std::max<std::int32_t>(Value, 0);
    // Adding half the divisor rounds to nearest: 64 gives 32703 / 32767 = 0, 65 gives 32958 /
    // 32767 = 1.
    return static_cast<std::uint8_t>((Positive * 255 + 16383) / 32767);
}

std::int16_t FlipStickAxis(std::int16_t Value)
{
    return Value == -32768 ? std::int16_t{32767} : static_cast<std::int16_t>(-Value);
}

float StickToAnalog(std::int16_t Value)
{
    return std::clamp(static_cast<float>(Value) / 32767.0f, -1.0f, 1.0f);
}

float TriggerToAnalog(std::uint8_t Value)
{
    return static_cast<float>(Value) / 255.0f;
}
