// The vehicle's controls driven through the engine's real input path: keys queued into the input system, a scripted
// gamepad behind the XInput-shaped pad service, and the published controls read back under the vehicle lock.
#include "Drovane/Vehicle/KorvathSpringArm.h"
#include "KorvathVehicleTestWorld.h"

#include "Engine/Framework/FrameHooks.h"
#include "Engine/Input/FakeGamepadBackend.h"
#include "Engine/Input/Gamepads.h"
#include "Engine/Input/InputModule.h"
#include "Engine/Input/InputSystem.h"
#include "Engine/Scene/CameraComponent.h"

#include <algorithm>

namespace
{
class KorvathVehicleControlsWorld : public KorvathVehicleTestWorld
{
protected:
    void StartDriving()
    {
        FInputSystem::Get().Reset();
        FInputModule::Startup();
        FGamepads::SetBackend(&Pads);
        StartOn(KorvathMaps::ObstacleCourse);
        Drive(30);
    }

    void TearDown() override
    {
        FGamepads::SetBackend(nullptr);
        FInputModule::Shutdown();
        FInputSystem::Get().Reset();
        KorvathVehicleTestWorld::TearDown();
    }

    FKorvathDriverInput Published() const
    {
        FScopeLock Lock(Vehicle()->VehicleLock);
        return Vehicle()->DriverInput;
    }

    // Frames as the application runs them: the input step first, then the engine's tick.
    void Drive(int Count)
    {
        for (int Frame = 0; Frame < Count; ++Frame)
        {
            FFrameHooks::OnBeginFrame().Broadcast(*Engine);
            Engine->Tick(1.0f / 60.0f);
            Engine->EndFrame();
        }
    }

    // One frame with a key going down (and up again next frame).
    void Tap(std::string_view Key)
    {
        FInputSystem::Get().QueueKey(Key, true);
        Drive(1);
        FInputSystem::Get().QueueKey(Key, false);
        Drive(1);
    }

    FFakeGamepadBackend Pads;
};

FGamepadState Pad(std::uint8_t RightTrigger)
{
    FGamepadState State;
    State.bConnected = true;
    State.RightTrigger = RightTrigger;
    return State;
}
} // namespace

TEST_F(KorvathVehicleControlsWorld, KeyboardAndGamepadReachThePublishedControlsAndShiftsAccumulate)
{
    StartDriving();
    AKorvathVehicle* Car = Vehicle();
    Pads.SetPad(2, Pad(128));
    FInputSystem::Get().QueueKey("W", true);
    Drive(1);
    EXPECT_EQ(Car->GamepadIndex, 2);
    EXPECT_EQ(Published().Throttle, 1.0);
    FInputSystem::Get().QueueKey("W", false);
    Drive(1);
    EXPECT_NEAR(Published().Throttle, (128.0 / 255.0 - 0.025) / 0.975, 1e-9);

    // The pad in use is rumbled every frame; a pad that is no longer in use first gets a zero command.
    ASSERT_FALSE(Pads.GetRumbleLog().empty());
    EXPECT_EQ(Pads.GetRumbleLog().back().Slot, 2);
    Pads.SetPad(0, Pad(0)); // slot 0 answers first from now on
    Drive(1);
    const std::vector<FFakeGamepadBackend::FRumble>& Log = Pads.GetRumbleLog();
    ASSERT_GE(Log.size(), 2u);
    EXPECT_EQ(Log[Log.size() - 2].Slot, 2);
    EXPECT_EQ(Log[Log.size() - 2].LowMotor, 0);
    EXPECT_EQ(Log.back().Slot, 0);
    EXPECT_EQ(Car->LastRumblePad, 0);

    // Shift presses wait for the physics step, which does not run while paused.
    Car->SetSimulationPaused(true);
    Tap("E");
    Tap("E");
    EXPECT_EQ(Published().GearRequest, 2);
    EXPECT_TRUE(Car->IsSimulationPaused());
}

TEST_F(KorvathVehicleControlsWorld, BackgroundWindowBrakesAndIgnoresKeysAndMouse)
{
    StartDriving();
    AKorvathVehicle* Car = Vehicle();
    const FRotator ArmBefore = Car->SpringArm->GetRelativeRotation();
    Engine->GetViewport().bHasFocus = false;
    FInputSystem::Get().QueueKey("W", true);
    FInputSystem::Get().QueueKey("C", true);
    FInputSystem::Get().QueueMouseMotion(200.0f, 50.0f, 10.0f, 10.0f);
    Drive(2);
    const FKorvathDriverInput Input = Published();
    EXPECT_EQ(Input.Throttle, 0.0);
    EXPECT_EQ(Input.Brake, 1.0);
    EXPECT_EQ(Input.ClutchEngagement, 0.0);
    EXPECT_FALSE(Car->bDriverView);
    EXPECT_EQ(Car->SpringArm->GetRelativeRotation(), ArmBefore);
}

TEST_F(KorvathVehicleControlsWorld, CameraKeysMouseAndWheelMoveTheViewsAndAutomationTakesOver)
{
    StartDriving();
    AKorvathVehicle* Car = Vehicle();
    const float Length = Car->SpringArm->TargetArmLength;
    const FRotator Arm = Car->SpringArm->GetRelativeRotation();
    FInputSystem::Get().QueueMouseMotion(100.0f, 20.0f, 10.0f, 10.0f);
    FInputSystem::Get().QueueMouseWheel(2.0f);
    Drive(1);
    EXPECT_NEAR(Car->SpringArm->GetRelativeRotation().Yaw, Arm.Yaw + 15.0, 1e-4);
    EXPECT_NEAR(Car->SpringArm->GetRelativeRotation().Pitch, std::clamp(Arm.Pitch + 3.0, -50.0, 8.0), 1e-4);
    EXPECT_EQ(Car->SpringArm->TargetArmLength, Length - 50.0f);

    Tap("C");
    EXPECT_TRUE(Car->bDriverView);
    EXPECT_TRUE(Car->DriverCamera->IsActive());
    EXPECT_FALSE(Car->ChaseCamera->IsActive());
    FInputSystem::Get().QueueMouseMotion(0.0f, 1000.0f, 10.0f, 10.0f);
    Drive(1);
    EXPECT_EQ(Car->DriverCamera->GetRelativeRotation().Pitch, -40.0);

    const bool bLights = Car->HeadlightsOn;
    Tap("H");
    EXPECT_NE(Car->HeadlightsOn, bLights);

    // The audits' automation controls replace every device.
    Car->AutomationControls.bActive = true;
    Car->AutomationControls.Throttle = 0.6;
    Pads.SetPad(0, Pad(255));
    FInputSystem::Get().QueueKey("S", true);
    Drive(2);
    const FKorvathDriverInput Input = Published();
    EXPECT_EQ(Input.Throttle, 0.6);
    EXPECT_EQ(Input.ClutchEngagement, 1.0);
    EXPECT_EQ(Input.SteeringRatio, 13.2);
    EXPECT_EQ(Car->LastRumblePad, -1);
}

// Flying with the window in the background pauses the simulation, and coming back with the collective released
// resumes it; a pause made elsewhere is left alone, and the flight command stays silent while it lasts.
TEST_F(KorvathVehicleControlsWorld, FlightPausesInTheBackgroundAndLiftsOnlyItsOwnPause)
{
    StartDriving();
    AKorvathVehicle* Car = Vehicle();
    {
        FScopeLock Lock(Car->VehicleLock);
        Car->RcsSystem.Settings.Installed = true;
    }
    Tap("G");
    ASSERT_TRUE(Car->RcsFlightState.Flying);
    ASSERT_FALSE(Car->IsSimulationPaused());

    Engine->GetViewport().bHasFocus = false;
    Drive(1);
    EXPECT_TRUE(Car->IsSimulationPaused());
    Engine->GetViewport().bHasFocus = true;
    Drive(1);
    EXPECT_FALSE(Car->IsSimulationPaused());

    Car->SetSimulationPaused(true);
    Drive(2);
    EXPECT_TRUE(Car->IsSimulationPaused());
    FInputSystem::Get().QueueKey("Right", true);
    Drive(1);
    FScopeLock Lock(Car->VehicleLock);
    EXPECT_TRUE(Car->RcsFlightCommand.Flying);
    EXPECT_EQ(Car->RcsFlightCommand.Right, 0);
}
