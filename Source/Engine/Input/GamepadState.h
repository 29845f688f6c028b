// A gamepad's state in the XInput layout the game reads: a button bit mask, triggers 0..255 and sticks as signed
// 16-bit values with up and right positive.
#pragma once

#include <cstdint>

// The bits of FGamepadState::Buttons.
struct FGamepadButtons
{
    static constexpr std::uint16_t DPadUp = 0x0001;
    static constexpr std::uint16_t DPadDown = 0x0002;
    static constexpr std::uint16_t DPadLeft = 0x0004;
    static constexpr std::uint16_t DPadRight = 0x0008;
    static constexpr std::uint16_t Start = 0x0010;
    static constexpr std::uint16_t Back = 0x0020;
    static constexpr std::uint16_t LeftThumb = 0x0040;
    static constexpr std::uint16_t RightThumb = 0x0080;
    static constexpr std::uint16_t LeftShoulder = 0x0100;
    static constexpr std::uint16_t RightShoulder = 0x0200;
    static constexpr std::uint16_t A = 0x1000; // bottom face button
    static constexpr std::uint16_t B = 0x2000; // right face button
    static constexpr std::uint16_t X = 0x4000; // left face button
    static constexpr std::uint16_t Y = 0x8000; // top face button
};

struct FGamepadState
{
    bool bConnected = false;
    std::uint16_t Buttons = 0;     // FGamepadButtons bits
    std::uint8_t LeftTrigger = 0;  // 0..255
    std::uint8_t RightTrigger = 0; // 0..255
    std::int16_t ThumbLX = 0;      // -32768..32767, right positive
    std::int16_t ThumbLY = 0;      // up positive
    std::int16_t ThumbRX = 0;
    std::int16_t ThumbRY = 0;
    // Changes whenever the state changes, so a reader can tell a new reading.
    std::uint32_t PacketNumber = 0;
};
