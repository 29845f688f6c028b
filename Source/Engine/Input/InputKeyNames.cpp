/*
 * Translates SDL key codes, SDL mouse buttons and single gamepad bits into engine key names
 * through fixed tables and switches, keeping no state between calls. The names returned are views
 * of string literals, so they stay valid for the whole run and can be stored in events without a
 * copy. An empty view means that there is no name, and the input system drops such keyboard and
 * mouse input before queueing it.
 */
#include "Engine/Input/InputKeyNames.h"

#include "Engine/Input/GamepadState.h"

#include <SDL_keycode.h>
#include <SDL_mouse.h>

#include <array>

std::string_view KeyNameFromSdlKeycode(std::int32_t Keycode)
{
    // Indexed by the distance from SDLK_a, so the order must stay alphabetical.
    static constexpr std::array<std::string_view, 26> Letters = {"A", "B", "C", "D", "E", "F", "G", "H", "I",
                                                                 "J", "K", "L", "M", "N", "O", "P", "Q", "R",
                                                                 "S", "T", "U", "V", "W", "X", "Y", "Z"};
    static constexpr std::array<std::string_view, 10> Digits = {"Zero", "One", "Two",   "Three", "Four",
                                                                "Five", "Six", "Seven", "Eight", "Nine"};
    // The index is the digit itself, zero first, unlike SDL's keypad codes, which run from 1 to 9
    // and then 0.
    static constexpr std::array<std::string_view, 10> NumPad = {"NumPadZero",  "NumPadOne",  "NumPadTwo", "NumPadThree",
                                                                "NumPadFour",  "NumPadFive", "NumPadSix", "NumPadSeven",
                                                                "NumPadEight", "NumPadNine"};
    static constexpr std::array<std::string_view, 12> Functions = {"F1", "F2", "F3", "F4",  "F5",  "F6",
                                                                   "F7", "F8", "F9", "F10", "F11", "F12"};
    // SDL codes a letter key by its unshifted character, so Shift with a letter still lands in
    // this range. The codes are contiguous: SDLK_c - SDLK_a = 2 gives "C".
    if (Keycode >= SDLK_a && Keycode <= SDLK_z)
    {
        return Letters[static_cast<std::size_t>(Keycode - SDLK_a)];
    }
    if (Keycode >= SDLK_0 && Keycode <= SDLK_9)
    {
        return Digits[static_cast<std::size_t>(Keycode - SDLK_0)];
    }
    // F13 and later keys lie outside this range and end in the default case without a name.
    if (Keycode >= SDLK_F1 && Keycode <= SDLK_F12)
    {
        return Functions[static_cast<std::size_t>(Keycode - SDLK_F1)];
    }
    // The + 1 skips "NumPadZero": SDLK_KP_1 gives index 1 and SDLK_KP_9 gives index 9. SDLK_KP_0
    // comes after SDLK_KP_9 in SDL's numbering, so the switch handles it instead.
    if (Keycode >= SDLK_KP_1 && Keycode <= SDLK_KP_9)
    {
        return NumPad[static_cast<std::size_t>(Keycode - SDLK_KP_1 + 1)];
    }
    switch (Keycode)
    {
    case SDLK_KP_0:
        return NumPad[0];
    case SDLK_SPACE:
        return "SpaceBar";
    case SDLK_RETURN:
    // Both Enter keys share one name, so the receiver cannot tell them apart: with both held,
    // letting go of one already reports "Enter" as released.
    case SDLK_KP_ENTER:
        return "Enter";
    case SDLK_ESCAPE:
        return "Escape";
    case SDLK_TAB:
        return "Tab";
    case SDLK_BACKSPACE:
        return "BackSpace";
    case SDLK_CAPSLOCK:
        return "CapsLock";
    case SDLK_LSHIFT:
        return "LeftShift";
    case SDLK_RSHIFT:
        return "RightShift";
    case SDLK_LCTRL:
        return "LeftControl";
    case SDLK_RCTRL:
        return "RightControl";
    case SDLK_LALT:
        return "LeftAlt";
    case SDLK_RALT:
        return "RightAlt";
    case SDLK_LGUI:
        return "LeftCommand";
    case SDLK_RGUI:
        return "RightCommand";
    case SDLK_LEFT:
        return "Left";
    case SDLK_RIGHT:
        return "Right";
    case SDLK_UP:
        return "Up";
    case SDLK_DOWN:
        return "Down";
    case SDLK_INSERT:
        return "Insert";
    case SDLK_DELETE:
        return "Delete";
    case SDLK_HOME:
        return "Home";
    case SDLK_END:
        return "End";
    case SDLK_PAGEUP:
        return "PageUp";
    case SDLK_PAGEDOWN:
        return "PageDown";
    case SDLK_PAUSE:
        return "Pause";
    case SDLK_SCROLLLOCK:
        return "ScrollLock";
    case SDLK_NUMLOCKCLEAR:
        return "NumLock";
    case SDLK_KP_MULTIPLY:
        return "Multiply";
    case SDLK_KP_PLUS:
        return "Add";
    case SDLK_KP_MINUS:
        return "Subtract";
    case SDLK_KP_PERIOD:
        return "Decimal";
    case SDLK_KP_DIVIDE:
        return "Divide";
    case SDLK_SEMICOLON:
        return "Semicolon";
    case SDLK_EQUALS:
        return "Equals";
    case SDLK_COMMA:
        return "Comma";
    case SDLK_MINUS:
        return "Hyphen";
    case SDLK_PERIOD:
        return "Period";
    case SDLK_SLASH:
        return "Slash";
    // Named after the shifted character, although the key code is that of the unshifted one.
    case SDLK_BACKQUOTE:
        return "Tilde";
    case SDLK_LEFTBRACKET:
        return "LeftBracket";
    case SDLK_BACKSLASH:
        return "Backslash";
    case SDLK_RIGHTBRACKET:
        return "RightBracket";
    case SDLK_QUOTE:
        return "Apostrophe";
    default:
        return {};
    }
}

std::string_view KeyNameFromSdlMouseButton(std::uint8_t Button)
{
    switch (Button)
    {
    case SDL_BUTTON_LEFT:
        return "LeftMouseButton";
    case SDL_BUTTON_MIDDLE:
        return "MiddleMouseButton";
    case SDL_BUTTON_RIGHT:
        return "RightMouseButton";
    case SDL_BUTTON_X1:
        return "ThumbMouseButton";
    case SDL_BUTTON_X2:
        return "ThumbMouseButton2";
    default:
        return {};
    }
}

// Compares the whole value, so a mask with several bits, such as 0x0003 for up and down together,
// has no name; a caller must split Buttons into single bits first. The triggers have no bit here
// and take their names from GamepadKeyNames.
std::string_view KeyNameFromGamepadButton(std::uint16_t ButtonBit)
{
    switch (ButtonBit)
    {
    case FGamepadButtons::DPadUp:
        return "Gamepad_DPad_Up";
    case FGamepadButtons::DPadDown:
        return "Gamepad_DPad_Down";
    case FGamepadButtons::DPadLeft:
        return "Gamepad_DPad_Left";
    case FGamepadButtons::DPadRight:
        return "Gamepad_DPad_Right";
    // Start and Back are named by their place on the pad, right and left, as the face buttons
    // below are.
    case FGamepadButtons::Start:
        return "Gamepad_Special_Right";
    case FGamepadButtons::Back:
        return "Gamepad_Special_Left";
    case FGamepadButtons::LeftThumb:
        return "Gamepad_LeftThumbstick";
    case FGamepadButtons::RightThumb:
        return "Gamepad_RightThumbstick";
    case FGamepadButtons::LeftShoulder:
        return "Gamepad_LeftShoulder";
    case FGamepadButtons::RightShoulder:
        return "Gamepad_RightShoulder";
    case FGamepadButtons::A:
        return "Gamepad_FaceButton_Bottom";
    case FGamepadButtons::B:
        return "Gamepad_FaceButton_Right";
    case FGamepadButtons::X:
        return "Gamepad_FaceButton_Left";
    case FGamepadButtons::Y:
        return "Gamepad_FaceButton_Top";
    default:
        return {};
    }
}
