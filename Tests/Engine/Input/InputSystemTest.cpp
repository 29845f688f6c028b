/*
 * Follows input from SDL events, queued keys and a fake gamepad to the player controller's key
 * table. Events are only collected when they arrive; the controller sees them, and the pad's
 * state, once a frame is dispatched. The tests therefore alternate between feeding input, calling
 * Frame and asking the controller. The input system and the pad backend are global and are reset
 * around each test.
 */
#include "Engine/Input/InputSystem.h"

#include "Engine/Framework/PlayerController.h"
#include "Engine/Framework/World.h"
#include "Engine/Input/FakeGamepadBackend.h"
#include "Engine/Input/Gamepads.h"

#include <SDL_events.h>

#include <gtest/gtest.h>

namespace
{
class InputSystemFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Input.Reset();
        FGamepads::SetBackend(&Pads);
        World = UWorld::CreateWorld(EWorldType::Game);
        Controller = World->SpawnActor<APlayerController>();
    }
    void TearDown() override
    {
        // The backend is a member of the fixture, so the global pointer to it must be cleared
        // before the fixture goes away.
        FGamepads::SetBackend(nullptr);
        Input.Reset();
        World->DestroyWorld(EEndPlayReason::Quit);
        CollectGarbage();
    }
    // The old frame is closed first. In the reverse order the fresh presses and mouse movement
    // would be wiped before a test could ask for them.
    void Frame(double Now)
    {
        Controller->EndInputFrame();
        Input.DispatchToPlayerController(Controller, Now);
    }
    static SDL_Event KeyEvent(SDL_Keycode Code, bool bDown, bool bRepeat = false)
    {
        SDL_Event Event{};
        Event.type = bDown ? SDL_KEYDOWN : SDL_KEYUP;
        Event.key.keysym.sym = Code;
        Event.key.repeat = bRepeat ? 1 : 0;
        return Event;
    }

    // A reference to the one global input system, not a copy, so its state would carry over
    // without Reset.
    FInputSystem& Input = FInputSystem::Get();
    FFakeGamepadBackend Pads;
    UWorld* World = nullptr;
    APlayerController* Controller = nullptr;
};
} // namespace

TEST_F(InputSystemFixture, KeyboardAndMouseEventsReachThePlayerControllerByName)
{
    Input.HandleEvent(KeyEvent(SDLK_SPACE, true));
    Input.HandleEvent(KeyEvent(SDLK_LSHIFT, true));
    SDL_Event Wheel{};
    Wheel.type = SDL_MOUSEWHEEL;
    // Only the precise value is set and the whole-number one stays 0, so the 2.0 read below must
    // come from here.
    Wheel.wheel.preciseY = 2.0f;
    Input.HandleEvent(Wheel);
    SDL_Event Motion{};
    Motion.type = SDL_MOUSEMOTION;
    Motion.motion.xrel = 3;
    Motion.motion.yrel = -4;
    Motion.motion.x = 100;
    Motion.motion.y = 50;
    Input.HandleEvent(Motion);
    Frame(0.0);
    EXPECT_TRUE(Controller->IsInputKeyDown("SpaceBar"));
    EXPECT_TRUE(Controller->WasInputKeyJustPressed("LeftShift"));
    float DeltaX = 0.0f;
    float DeltaY = 0.0f;
    Controller->GetInputMouseDelta(DeltaX, DeltaY);
    EXPECT_EQ(DeltaX, 3.0f);
    EXPECT_EQ(DeltaY, -4.0f);
    EXPECT_EQ(Controller->GetInputAnalogKeyState("MouseWheelAxis"), 2.0f);

    // SDL reports a held key as further key-down events with the repeat flag set; the key stays
    // down without counting as pressed again.
    Input.HandleEvent(KeyEvent(SDLK_SPACE, true, true));
    Input.HandleEvent(KeyEvent(SDLK_LSHIFT, false));
    Frame(0.016);
    EXPECT_TRUE(Controller->IsInputKeyDown("SpaceBar"));
    EXPECT_FALSE(Controller->WasInputKeyJustPressed("SpaceBar")) << "a key repeat is no new press";
    EXPECT_TRUE(Controller->WasInputKeyJustReleased("LeftShift"));
    Controller->GetInputMouseDelta(DeltaX, DeltaY);
    // Mouse movement belongs to one frame: with no new motion event it is back to 0.
    EXPECT_EQ(DeltaX, 0.0f);
}

TEST_F(InputSystemFixture, FirstConnectedPadReachesTheKeyTableAsGamepadKeys)
{
    FGamepadState Pad;
    Pad.bConnected = true;
    Pad.Buttons = FGamepadButtons::A | FGamepadButtons::RightShoulder;
    // Slots 0 and 1 stay empty, so the pad is found by looking for the first connected one.
    Pads.SetPad(2, Pad);
    Frame(0.0);
    EXPECT_TRUE(Controller->WasInputKeyJustPressed("Gamepad_FaceButton_Bottom"));
    EXPECT_TRUE(Controller->IsInputKeyDown("Gamepad_RightShoulder"));
    FGamepadState Read;
    EXPECT_TRUE(FGamepads::GetState(2, Read));
    EXPECT_EQ(Read.Buttons, Pad.Buttons);
    EXPECT_FALSE(FGamepads::GetState(0, Read));
    EXPECT_EQ(FGamepads::GetFirstConnectedSlot(), 2);
    EXPECT_TRUE(FGamepads::SetState(2, 1000, 65535));
    // Rumble to an empty slot is refused and leaves no entry, so the log holds just the call for
    // slot 2.
    EXPECT_FALSE(FGamepads::SetState(1, 1000, 65535));
    ASSERT_EQ(Pads.GetRumbleLog().size(), 1u);
    EXPECT_EQ(Pads.GetRumbleLog()[0].HighMotor, 65535);

    // A pad in a lower slot takes over: the old pad's buttons are released, the new one's pressed.
    FGamepadState Other;
    Other.bConnected = true;
    Other.Buttons = FGamepadButtons::DPadUp;
    Pads.SetPad(0, Other);
    Frame(0.016);
    EXPECT_TRUE(Controller->WasInputKeyJustReleased("Gamepad_FaceButton_Bottom"));
    EXPECT_FALSE(Controller->IsInputKeyDown("Gamepad_RightShoulder"));
    EXPECT_TRUE(Controller->IsInputKeyDown("Gamepad_DPad_Up"));
}

TEST_F(InputSystemFixture, WindowOutOfFocusPassesNoKeysAndReleasesHeldOnes)
{
    EXPECT_TRUE(Input.IsGameWindowForeground()) << "the headless window is in front";
    EXPECT_NE(Input.GetGameWindowHandle(), nullptr);
    Input.QueueKey("W", true);
    Frame(0.0);
    EXPECT_TRUE(Controller->IsInputKeyDown("W"));

    SDL_Event Lost{};
    Lost.type = SDL_WINDOWEVENT;
    Lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    Input.HandleEvent(Lost);
    EXPECT_FALSE(Input.IsGameWindowForeground());
    // Queued while the window is in the background, so the key is dropped and not saved up for
    // later.
    Input.QueueKey("S", true);
    FGamepadState Pad;
    Pad.bConnected = true;
    Pad.Buttons = FGamepadButtons::A;
    Pads.SetPad(0, Pad);
    Frame(0.016);
    // W never got a key-up; losing focus alone releases it.
    EXPECT_FALSE(Controller->IsInputKeyDown("W"));
    EXPECT_FALSE(Controller->IsInputKeyDown("S"));
    EXPECT_FALSE(Controller->IsInputKeyDown("Gamepad_FaceButton_Bottom"));

    SDL_Event Gained = Lost;
    Gained.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    Input.HandleEvent(Gained);
    Frame(0.032);
    // The button was held all along, but the controller had not seen it, so it counts as a new
    // press once focus returns.
    EXPECT_TRUE(Controller->WasInputKeyJustPressed("Gamepad_FaceButton_Bottom"));
}
