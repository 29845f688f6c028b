/*
 * Drives the SDL gamepad and joystick backends with virtual devices. Each test attaches a device
 * through the fixture, initializes a backend, sets raw inputs on the SDL handle and reads them
 * back through the backend's own state types. The device must be attached before the backend is
 * initialized and polled here, and the fixture closes and detaches it afterwards so that the next
 * test starts with no leftovers.
 */
#include "Engine/Input/SdlGamepadBackend.h"
#include "Engine/Input/SdlJoystickBackend.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <regex>

namespace
{
// SDL's virtual joysticks stand in for plugged-in devices; the fixture keeps the subsystems up around them.
class SdlBackends : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The hint has to be set before the subsystem starts, because SDL chooses its joystick
        // drivers during initialization.
        SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    }
    void TearDown() override
    {
        // Handles are closed while the joystick subsystem is still running, before their devices
        // are detached.
        for (SDL_Joystick* Joystick : Opened)
        {
            SDL_JoystickClose(Joystick);
        }
        // Device indexes close up after a removal, so index 0 is detached again until none remain.
        while (SDL_NumJoysticks() > 0)
        {
            SDL_JoystickDetachVirtual(0);
        }
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    }
    // Attaching yields a device index, while the virtual setters need an opened handle, so this
    // opens the device and keeps the handle for TearDown.
    SDL_Joystick* Attach(SDL_JoystickType Type, int Axes, int Buttons, int Hats)
    {
        const int Index = SDL_JoystickAttachVirtual(Type, Axes, Buttons, Hats);
        EXPECT_GE(Index, 0) << SDL_GetError();
        SDL_Joystick* Joystick = SDL_JoystickOpen(Index);
        Opened.push_back(Joystick);
        return Joystick;
    }
    std::vector<SDL_Joystick*> Opened;
};
} // namespace

TEST_F(SdlBackends, GameControllerReadsInTheXInputShapeInTheFirstFreeSlot)
{
    SDL_Joystick* Pad = Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    FSdlGamepadBackend Backend;
    ASSERT_TRUE(Backend.Initialize());
    SDL_JoystickSetVirtualButton(Pad, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualButton(Pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
    SDL_JoystickSetVirtualButton(Pad, SDL_CONTROLLER_BUTTON_START, 1);
    SDL_JoystickSetVirtualAxis(Pad, SDL_CONTROLLER_AXIS_LEFTY, 32767);
    SDL_JoystickSetVirtualAxis(Pad, SDL_CONTROLLER_AXIS_RIGHTX, -32768);
    SDL_JoystickSetVirtualAxis(Pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    Backend.Update();
    Backend.Update();
    const FGamepadState State = Backend.GetState(0);
    ASSERT_TRUE(State.bConnected);
    // Buttons are translated into a mask, and the full 0..32767 trigger travel is reduced to
    // 0..255.
    EXPECT_EQ(State.Buttons, FGamepadButtons::A | FGamepadButtons::DPadLeft | FGamepadButtons::Start);
    EXPECT_EQ(State.ThumbLY, -32767) << "down on SDL is negative in the XInput shape";
    EXPECT_EQ(State.ThumbRX, -32768);
    EXPECT_EQ(State.RightTrigger, 255);
    EXPECT_EQ(State.LeftTrigger, 0);
    // Slot 1 is empty and slot 4 lies past the four XInput slots; both read as disconnected.
    EXPECT_FALSE(Backend.GetState(1).bConnected);
    EXPECT_FALSE(Backend.GetState(4).bConnected);
    EXPECT_TRUE(Backend.SetRumble(0, 100, 200));
    EXPECT_FALSE(Backend.SetRumble(1, 100, 200));
}

TEST_F(SdlBackends, WheelIsListedWithAStableIdAndReadsItsSlotsButtonsAndHat)
{
    SDL_Joystick* Wheel = Attach(SDL_JOYSTICK_TYPE_WHEEL, 3, 10, 1);
    FSdlJoystickBackend Backend;
    ASSERT_TRUE(Backend.Initialize());
    const std::vector<FJoystickInstance> First = Backend.EnumerateAttached();
    ASSERT_EQ(First.size(), 1u);
    EXPECT_TRUE(First[0].bDriving);
    // The id has the 8-4-4-4-12 GUID layout in uppercase hex.
    EXPECT_TRUE(std::regex_match(First[0].Id, std::regex("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$")));
    // A second enumeration must give the same id, since CreateDevice looks the device up by it.
    const std::vector<FJoystickInstance> Second = Backend.EnumerateAttached();
    ASSERT_EQ(Second.size(), 1u);
    EXPECT_EQ(Second[0].Id, First[0].Id);

    std::unique_ptr<IJoystickDevice> Device = Backend.CreateDevice(First[0].Id);
    ASSERT_NE(Device, nullptr);
    // Three axes occupy slots 0 to 2, one mask bit each.
    EXPECT_EQ(Device->GetInfo().AxisMask, 0b111);
    EXPECT_FALSE(Device->GetInfo().bConstantForce);
    EXPECT_EQ(Device->GetInfo().ForceActuatorMask, 0);
    EXPECT_TRUE(Device->SetCooperativeLevel(nullptr, false));
    EXPECT_FALSE(Device->SetCooperativeLevel(nullptr, true)) << "no force feedback: exclusive access is refused";
    EXPECT_FALSE(Device->CreateConstantForceEffect(0));

    SDL_JoystickSetVirtualAxis(Wheel, 0, -32768);
    SDL_JoystickSetVirtualAxis(Wheel, 2, 20000);
    SDL_JoystickSetVirtualButton(Wheel, 9, 1);
    SDL_JoystickSetVirtualHat(Wheel, 0, SDL_HAT_LEFTUP);
    // Inputs are set first, then the device is acquired, polled and read, in that order.
    ASSERT_TRUE(Device->Acquire());
    ASSERT_TRUE(Device->Poll());
    FJoystickState State;
    ASSERT_TRUE(Device->GetState(State));
    EXPECT_EQ(State.Axes[0], -32768);
    EXPECT_EQ(State.Axes[2], 20000);
    // The wheel has no fourth axis, so its slot stays at 0.
    EXPECT_EQ(State.Axes[3], 0);
    EXPECT_TRUE(State.IsButtonPressed(9));
    EXPECT_FALSE(State.IsButtonPressed(8));
    // Left plus up is 8 | 1 in hat bits, which is 315 degrees.
    EXPECT_EQ(State.Povs[0], 31500u);
    EXPECT_EQ(Backend.CreateDevice("not an id"), nullptr);
}
