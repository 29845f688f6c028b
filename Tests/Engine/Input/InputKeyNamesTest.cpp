/*
 * Pins the names that SDL keycodes, mouse buttons and gamepad button bits translate to. Other code
 * looks keys up by these texts, so a changed spelling is a changed key. An input without a name
 * gives an empty text rather than an error.
 */
#include "Engine/Input/InputKeyNames.h"

#include "Engine/Input/GamepadState.h"

#include <SDL_keycode.h>
#include <SDL_mouse.h>

#include <gtest/gtest.h>

// Left and right modifiers keep separate names, but Return and the keypad's Enter share one, so a
// name cannot always be traced back to a single keycode.
TEST(InputKeyNames, KeyboardCodesMapToTheGamesKeyNames)
{
    struct FCase
    {
        std::int32_t Keycode;
        std::string_view Expected;
    };
    // Digits are spelled out, and the keypad's digits carry a prefix that keeps them apart from
    // the top row. The last three rows have no name and must come back empty.
    const FCase Cases[] = {
        {SDLK_SPACE, "SpaceBar"},
        {SDLK_LSHIFT, "LeftShift"},
        {SDLK_RSHIFT, "RightShift"},
        {SDLK_LCTRL, "LeftControl"},
        {SDLK_RCTRL, "RightControl"},
        {SDLK_LALT, "LeftAlt"},
        {SDLK_RETURN, "Enter"},
        {SDLK_KP_ENTER, "Enter"},
        {SDLK_ESCAPE, "Escape"},
        {SDLK_TAB, "Tab"},
        {SDLK_LEFT, "Left"},
        {SDLK_RIGHT, "Right"},
        {SDLK_UP, "Up"},
        {SDLK_DOWN, "Down"},
        {SDLK_a, "A"},
        {SDLK_d, "D"},
        {SDLK_w, "W"},
        {SDLK_s, "S"},
        {SDLK_z, "Z"},
        {SDLK_0, "Zero"},
        {SDLK_9, "Nine"},
        {SDLK_F1, "F1"},
        {SDLK_F12, "F12"},
        {SDLK_KP_0, "NumPadZero"},
        {SDLK_KP_7, "NumPadSeven"},
        {SDLK_BACKSPACE, "BackSpace"},
        {SDLK_DELETE, "Delete"},
        {SDLK_MINUS, "Hyphen"},
        {SDLK_BACKQUOTE, "Tilde"},
        {SDLK_PAGEUP, "PageUp"},
        {SDLK_UNKNOWN, ""},
        {SDLK_F13, ""},
        {SDLK_MUTE, ""},
    };
    for (const FCase& Case : Cases)
    {
        // The rows carry no label, so the keycode is printed to identify the one that failed.
        EXPECT_EQ(KeyNameFromSdlKeycode(Case.Keycode), Case.Expected) << "keycode " << Case.Keycode;
    }
}

TEST(InputKeyNames, MouseAndGamepadButtonsHaveTheirNames)
{
    EXPECT_EQ(KeyNameFromSdlMouseButton(SDL_BUTTON_LEFT), "LeftMouseButton");
    EXPECT_EQ(KeyNameFromSdlMouseButton(SDL_BUTTON_RIGHT), "RightMouseButton");
    EXPECT_EQ(KeyNameFromSdlMouseButton(SDL_BUTTON_MIDDLE), "MiddleMouseButton");
    // A button number outside the named ones gives an empty text, not the name of some other
    // button.
    EXPECT_EQ(KeyNameFromSdlMouseButton(9), "");

    struct FCase
    {
        std::uint16_t Bit;
        std::string_view Expected;
    };
    // Start is the right special button and Back the left one. The last two rows are a bit without
    // a name and two bits at once: the lookup takes exactly one button, so a combined mask has to
    // be split first.
    const FCase Cases[] = {
        {FGamepadButtons::A, "Gamepad_FaceButton_Bottom"},
        {FGamepadButtons::B, "Gamepad_FaceButton_Right"},
        {FGamepadButtons::X, "Gamepad_FaceButton_Left"},
        {FGamepadButtons::Y, "Gamepad_FaceButton_Top"},
        {FGamepadButtons::DPadUp, "Gamepad_DPad_Up"},
        {FGamepadButtons::DPadDown, "Gamepad_DPad_Down"},
        {FGamepadButtons::DPadLeft, "Gamepad_DPad_Left"},
        {FGamepadButtons::DPadRight, "Gamepad_DPad_Right"},
        {FGamepadButtons::LeftShoulder, "Gamepad_LeftShoulder"},
        {FGamepadButtons::RightShoulder, "Gamepad_RightShoulder"},
        {FGamepadButtons::Start, "Gamepad_Special_Right"},
        {FGamepadButtons::Back, "Gamepad_Special_Left"},
        {FGamepadButtons::LeftThumb, "Gamepad_LeftThumbstick"},
        {FGamepadButtons::RightThumb, "Gamepad_RightThumbstick"},
        {0x0400, ""},
        {FGamepadButtons::A | FGamepadButtons::B, ""},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(KeyNameFromGamepadButton(Case.Bit), Case.Expected) << "bit " << Case.Bit;
    }
}
