// The conversions between SDL's controller axes and the XInput shape, and the analog values a pad's keys carry.
#pragma once

#include <cstdint>

// SDL trigger 0..32767 (negative readings count as 0) -> 0..255, rounded.
std::uint8_t TriggerFromSdlAxis(std::int16_t Value);
// SDL sticks are down positive, XInput sticks up positive; -32768 flips to 32767.
std::int16_t FlipStickAxis(std::int16_t Value);
// A stick as -1..1 (value / 32767, clamped) and a trigger as 0..1.
float StickToAnalog(std::int16_t Value);
float TriggerToAnalog(std::uint8_t Value);
