/*
 * Feeds hand-made pad readings with explicit times into the key tracker and compares the events
 * that come out. The tracker remembers the previous reading, so the steps of the first test build
 * on each other and cannot be reordered. The second test checks the scaling of sticks and triggers
 * at their limits.
 */
#include "Engine/Input/GamepadKeyTracker.h"

#include "Engine/Input/GamepadMath.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Turns events into text such as "+Gamepad_RightTrigger ", so one comparison covers kind, key and
// order. A space follows each event, which is why the expected texts end in one.
std::string Describe(const std::vector<FGamepadKeyEvent>& Events)
{
    std::string Text;
    for (const FGamepadKeyEvent& Event : Events)
    {
        const char* Type = Event.Type == EGamepadKeyEventType::Pressed    ? "+"
                           : Event.Type == EGamepadKeyEventType::Released ? "-"
                                                                          : "*";
        Text += std::string(Type) + std::string(Event.Key) + " ";
    }
    return Text;
}

// Builds a connected pad; a default FGamepadState stands for an unplugged one.
FGamepadState Pad(std::uint16_t Buttons, std::uint8_t LeftTrigger = 0, std::uint8_t RightTrigger = 0)
{
    FGamepadState State;
    State.bConnected = true;
    State.Buttons = Buttons;
    State.LeftTrigger = LeftTrigger;
    State.RightTrigger = RightTrigger;
    return State;
}
} // namespace

TEST(GamepadKeyTracker, ReadingsBecomePressReleaseAndRepeatEvents)
{
    struct FStep
    {
        const char* Name;
        FGamepadState State;
        double Now;
        const char* Expected;
    };
    // A goes down at 0.0, repeats at 0.5 but not at 0.4, and again at 0.6 but not at 0.55. A
    // trigger must exceed 30 to count as pressed, so 31 presses and 30 releases.
    const FStep Steps[] = {
        {"press A and up", Pad(FGamepadButtons::A | FGamepadButtons::DPadUp), 0.0,
         "+Gamepad_DPad_Up +Gamepad_FaceButton_Bottom "},
        {"held, before the delay", Pad(FGamepadButtons::A | FGamepadButtons::DPadUp), 0.4, ""},
        {"first repeat", Pad(FGamepadButtons::A | FGamepadButtons::DPadUp), 0.5,
         "*Gamepad_DPad_Up *Gamepad_FaceButton_Bottom "},
        {"release up, trigger past threshold", Pad(FGamepadButtons::A, 0, 31), 0.55,
         "-Gamepad_DPad_Up +Gamepad_RightTrigger "},
        {"next repeat after the interval", Pad(FGamepadButtons::A, 0, 31), 0.6, "*Gamepad_FaceButton_Bottom "},
        {"trigger at threshold is released", Pad(FGamepadButtons::A, 30, 30), 0.61, "-Gamepad_RightTrigger "},
        {"unplugged releases all", FGamepadState(), 0.62, "-Gamepad_FaceButton_Bottom "},
        {"Start and Back", Pad(FGamepadButtons::Start | FGamepadButtons::Back), 0.7,
         "+Gamepad_Special_Right +Gamepad_Special_Left "},
    };
    FGamepadKeyTracker Tracker;
    for (const FStep& Step : Steps)
    {
        EXPECT_EQ(Describe(Tracker.Update(Step.State, Step.Now)), Step.Expected) << Step.Name;
    }
    // Start was still held, so the same reading gives a new press only because Reset forgot it.
    // Back is forgotten too and brings no release.
    Tracker.Reset();
    EXPECT_EQ(Describe(Tracker.Update(Pad(FGamepadButtons::Start), 0.8)), "+Gamepad_Special_Right ");
}

TEST(GamepadKeyTracker, AnalogValuesAndSdlConversions)
{
    FGamepadState State = Pad(0, 255, 0);
    State.ThumbLX = -32768;
    State.ThumbLY = 32767;
    State.ThumbRX = 16384;
    const auto Values = FGamepadKeyTracker::AnalogValues(State);
    EXPECT_EQ(Values[0].Key, "Gamepad_LeftX");
    EXPECT_EQ(Values[0].Value, -1.0f);
    EXPECT_EQ(Values[1].Key, "Gamepad_LeftY");
    EXPECT_EQ(Values[1].Value, 1.0f);
    // 16384 / 32767 is slightly above one half, hence the tolerance.
    EXPECT_NEAR(Values[2].Value, 0.5f, 1e-4f);
    EXPECT_EQ(Values[4].Key, "Gamepad_LeftTriggerAxis");
    EXPECT_EQ(Values[4].Value, 1.0f);
    EXPECT_EQ(Values[5].Value, 0.0f);

    struct FTrigger
    {
        std::int16_t Sdl;
        std::uint8_t Expected;
    };
    // Scales 0..32767 to 0..255 with rounding: 64 gives 0.498 and becomes 0, 65 gives 0.506 and
    // becomes 1. Negative readings count as 0.
    for (const FTrigger& Case : {FTrigger{0, 0}, FTrigger{32767, 255}, FTrigger{16384, 128}, FTrigger{-5, 0},
                                 FTrigger{64, 0}, FTrigger{65, 1}})
    {
        EXPECT_EQ(TriggerFromSdlAxis(Case.Sdl), Case.Expected) << Case.Sdl;
    }
    // 32768 does not fit in 16 signed bits, so the lowest value flips to 32767 instead of
    // overflowing.
    EXPECT_EQ(FlipStickAxis(-32768), 32767);
    EXPECT_EQ(FlipStickAxis(32767), -32767);
    EXPECT_EQ(FlipStickAxis(100), -100);
}
