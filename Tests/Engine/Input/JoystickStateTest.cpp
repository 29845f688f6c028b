/*
 * Pins down how raw device readings become shared joystick state. Axis values are rescaled from
 * the range a device reports onto -32768..32767, hat bits turn into an angle in hundredths of a
 * degree, and a button is judged by its stored byte.
 */
#include "Engine/Input/JoystickState.h"

#include <gtest/gtest.h>

TEST(JoystickState, RawAxesScaleOntoTheSlotRange)
{
    struct FCase
    {
        const char* Name;
        std::int64_t Raw;
        std::int64_t Min;
        std::int64_t Max;
        std::int32_t Expected;
    };
    // The ends map exactly and the rest rounds to nearest: 512 of 0..1023 gives 512 * 65535 / 1023
    // - 32768 = 31.53, hence 32. A range with Max at or below Min has no scale to divide by and
    // yields 0.
    const FCase Cases[] = {
        {"wheel left end", 0, 0, 65535, -32768},
        {"wheel right end", 65535, 0, 65535, 32767},
        {"wheel centre", 32768, 0, 65535, 0},
        {"10-bit pedal released", 0, 0, 1023, -32768},
        {"10-bit pedal half", 512, 0, 1023, 32},
        {"10-bit pedal floored", 1023, 0, 1023, 32767},
        {"signed range kept", -32768, -32768, 32767, -32768},
        {"signed range top", 32767, -32768, 32767, 32767},
        {"below the range clamps", -50, 0, 255, -32768},
        {"above the range clamps", 300, 0, 255, 32767},
        {"inverted range reads zero", 5, 10, 0, 0},
        {"empty range reads zero", 7, 7, 7, 0},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(ScaleAxisToSlotRange(Case.Raw, Case.Min, Case.Max), Case.Expected) << Case.Name;
    }
}

TEST(JoystickState, HatBitsBecomePointOfViewAngles)
{
    struct FCase
    {
        std::uint8_t Bits;
        std::uint32_t Expected;
    };
    // Neighbouring bits give the angle between them, with 8 | 1 wrapping to 31500; opposite bits
    // cancel to centred.
    const FCase Cases[] = {{0, FJoystickState::PovCentered},
                           {1, 0},
                           {1 | 2, 4500},
                           {2, 9000},
                           {2 | 4, 13500},
                           {4, 18000},
                           {4 | 8, 22500},
                           {8, 27000},
                           {8 | 1, 31500},
                           {1 | 4, FJoystickState::PovCentered},
                           {2 | 8, FJoystickState::PovCentered}};
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(PovFromHatBits(Case.Bits), Case.Expected) << "bits " << int(Case.Bits);
    }
    FJoystickState State;
    State.Buttons[3] = FJoystickState::ButtonPressed;
    // 0x7F is nonzero yet must not count as pressed.
    State.Buttons[4] = 0x7F;
    EXPECT_TRUE(State.IsButtonPressed(3));
    EXPECT_FALSE(State.IsButtonPressed(4));
    // Indexes 128 and -1 must answer false, not fail.
    EXPECT_FALSE(State.IsButtonPressed(128));
    EXPECT_FALSE(State.IsButtonPressed(-1));
}
