// The engine's key names for what SDL reports: keyboard key codes, mouse buttons, and the buttons and axes of a
// gamepad in the XInput layout. These names are what the player controller's key table and the widgets use.
#pragma once

#include <cstdint>
#include <string_view>

// The name of an SDL key code (SDL_Keycode), e.g. SDLK_SPACE -> "SpaceBar", SDLK_LSHIFT -> "LeftShift",
// SDLK_a -> "A"; empty for a key the engine has no name for.
std::string_view KeyNameFromSdlKeycode(std::int32_t Keycode);

// SDL_BUTTON_LEFT (1) -> "LeftMouseButton", and the middle, right and two thumb buttons; empty otherwise.
std::string_view KeyNameFromSdlMouseButton(std::uint8_t Button);

// The name of one gamepad button bit of FGamepadButtons (e.g. 0x1000 -> "Gamepad_FaceButton_Bottom"); empty for a
// value that is not exactly one known bit.
std::string_view KeyNameFromGamepadButton(std::uint16_t ButtonBit);

// Names of the gamepad's analog keys and the triggers read as buttons.
namespace GamepadKeyNames
{
inline constexpr std::string_view LeftX = "Gamepad_LeftX";
inline constexpr std::string_view LeftY = "Gamepad_LeftY";
inline constexpr std::string_view RightX = "Gamepad_RightX";
inline constexpr std::string_view RightY = "Gamepad_RightY";
inline constexpr std::string_view LeftTriggerAxis = "Gamepad_LeftTriggerAxis";
inline constexpr std::string_view RightTriggerAxis = "Gamepad_RightTriggerAxis";
inline constexpr std::string_view LeftTrigger = "Gamepad_LeftTrigger";
inline constexpr std::string_view RightTrigger = "Gamepad_RightTrigger";
} // namespace GamepadKeyNames
