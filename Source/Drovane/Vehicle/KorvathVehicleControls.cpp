// The per-frame controls of the vehicle: the keyboard and mouse through the player controller, the first gamepad
// in slots 0-3 and the wheel and pedals through the device manager, shaped and merged into the controls and the
// flight command that the physics step takes under the vehicle lock; the one-shot actions bound to keys and
// buttons, the camera moves, the wheel's torque and the pad's rumble.
#include "Drovane/Vehicle/KorvathVehicle.h"

#include "Drovane/Environment/KorvathEnvironment.h"
#include "Drovane/Input/KorvathControlFrame.h"
#include "Drovane/Input/KorvathDirectInputManager.h"
#include "Drovane/Input/KorvathDrivingControls.h"
#include "Drovane/Input/KorvathInputShaping.h"
#include "Drovane/Rcs/KorvathRcsFlightControls.h"
#include "Drovane/Shared/KorvathPerformanceProfiler.h"
#include "Drovane/Vehicle/KorvathCameraPivot.h"
#include "Drovane/Vehicle/KorvathSpringArm.h"
#include "Engine/Core/PlatformTime.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/Input/Gamepads.h"
#include "Engine/Input/InputSystem.h"
#include "Engine/Scene/CameraComponent.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace
{
// Every key and button name the controls read from the player controller.
constexpr std::string_view BoundKeys[] = {
    "W",
    "S",
    "A",
    "D",
    "SpaceBar",
    "LeftShift",
    "LeftControl",
    "E",
    "Q",
    "I",
    "Tab",
    "Escape",
    "R",
    "Y",
    "C",
    "F",
    "L",
    "J",
    "K",
    "H",
    "U",
    "N",
    "T",
    "G",
    "V",
    "Left",
    "Right",
    "Gamepad_RightShoulder",
    "Gamepad_LeftShoulder",
    "Gamepad_DPad_Up",
    "Gamepad_DPad_Down",
    "Gamepad_DPad_Left",
    "Gamepad_DPad_Right",
    "Gamepad_Special_Right",
    "Gamepad_Special_Left",
    "Gamepad_FaceButton_Top",
    "Gamepad_FaceButton_Right",
    "Gamepad_FaceButton_Left",
    "Gamepad_FaceButton_Bottom",
    "Gamepad_LeftThumbstick",
    "Gamepad_RightThumbstick",
};

double MillisecondsSince(double StartSeconds)
{
    return (FPlatformTime::Seconds() - StartSeconds) * 1000.0;
}

// Takes one snapshot of keys, mouse and pad, so that the later decisions in the pass see the same
// input. Only names in BoundKeys are polled: a key tested further down but not listed there would
// read as neither held nor pressed.
FKorvathControlFrame ReadControlFrame(const APlayerController& Controller, const std::optional<FGamepadState>& Pad)
{
    FKorvathControlFrame Frame;
    for (std::string_view Key : BoundKeys)
    {
        const FKey Bound(Key);
        if (Controller.IsInputKeyDown(Bound))
        {
            Frame.Held.emplace(Key);
        }
        // Held lasts as long as the key is down, while Pressed marks the frame in which it went
        // down, which the one-shot actions need in order to fire once.
        if (Controller.WasInputKeyJustPressed(Bound))
        {
            Frame.Pressed.emplace(Key);
        }
    }
    Frame.Pad = Pad;
    float DeltaX = 0.0f;
    float DeltaY = 0.0f;
    Controller.GetInputMouseDelta(DeltaX, DeltaY);
    Frame.MouseDeltaX = DeltaX;
    Frame.MouseDeltaY = DeltaY;
    Frame.MouseWheel = Controller.GetInputAnalogKeyState(FKey("MouseWheelAxis"));
    return Frame;
}
} // namespace

// Runs the pass in order: automation, device polling, flight, driving, one-shot actions, cameras,
// feedback, and last the publishing under the lock. An early return before that leaves DriverInput
// as it was, apart from the automation branch, which writes it itself.
void AKorvathVehicle::UpdateDriverInput(float DeltaSeconds)
{
    FKorvathPerformanceProfiler& Profiler = FKorvathPerformanceProfiler::Get();
    const bool bProfiling = Profiler.IsEnabled();
    const double StartSeconds = FPlatformTime::Seconds();
    struct FControlsTimer
    {
        FKorvathPerformanceProfiler& Profiler;
        bool bProfiling;
        double StartSeconds;
        ~FControlsTimer()
        {
            if (bProfiling)
            {
                Profiler.AddTiming(EKorvathProfileBucket::Controls, MillisecondsSince(StartSeconds));
            }
        }
    } Timer{Profiler, bProfiling, StartSeconds};

    APlayerController* Controller = Cast<APlayerController>(GetController());
    if (Controller == nullptr)
    {
        return;
    }
    const FKorvathRcsSettings RcsSettings = GetRcsSettings();

    if (AutomationControls.bActive)
    {
        StopDeviceFeedback();
        const std::int32_t ModelGear = GetStateSnapshot().Gear;
        FScopeLock Lock(VehicleLock);
        // Thrust above zero starts flight, but while RcsFlightState.Flying is set a thrust of zero
        // does not end it. RcsFlightState itself is not changed here, only the command.
        const bool bFlying = RcsSettings.Installed && (RcsFlightState.Flying || AutomationControls.RcsThrust > 0.0);
        RcsFlightCommand = FKorvathRcsFlightCommand();
        RcsFlightCommand.Flying = bFlying;
        RcsFlightCommand.Collective = bFlying ? AutomationControls.RcsThrust : 0.0;
        DriverInput.Throttle = bFlying ? 0.0 : AutomationControls.Throttle;
        DriverInput.Brake = AutomationControls.Brake;
        DriverInput.Steering = bFlying ? 0.0 : AutomationControls.Steering;
        DriverInput.ClutchEngagement = bFlying ? 0.0 : 1.0;
        DriverInput.Handbrake = 0.0;
        DriverInput.SteeringRatio = 13.2;
        DriverInput.bStartEngine = false;
        DriverInput.bWheelDeviceSteering = false;
        DriverInput.bDriveInhibited = false;
        // Asks for one shift up only when the throttle is open in gear 0; as soon as the snapshot
        // shows another gear the request is back to 0. It is assigned, not added, so a pending
        // shift from an earlier pass is dropped.
        DriverInput.GearRequest = !bFlying && AutomationControls.Throttle > 0.0 && ModelGear == 0 ? 1 : 0;
        return;
    }

    // The first pad that answers in slots 0-3 is the one in use.
    GamepadIndex = -1;
    std::optional<FGamepadState> Pad;
    if (!Profiler.GetOptions().bNoXInput)
    {
        const double PollStart = FPlatformTime::Seconds();
        for (std::int32_t Slot = 0; Slot < IGamepadBackend::MaxSlots; ++Slot)
        {
            FGamepadState State;
            if (FGamepads::GetState(Slot, State))
            {
                GamepadIndex = Slot;
                Pad = State;
                break;
            }
        }
        if (bProfiling)
        {
            Profiler.AddTiming(EKorvathProfileBucket::XInput, MillisecondsSince(PollStart));
        }
    }
    bGamepadConnected = GamepadIndex >= 0;

    // A headless run's virtual window counts as in front.
    const bool bInteractive = FInputSystem::Get().IsGameWindowForeground();
    // A run counts as scripted when a test profile is set and it is neither profiled nor one of
    // the interactive runs. Such a run still polls the pads and devices, but returns below before
    // the keys are read, so that live input does not reach the controls of the test.
    const bool bScripted =
        !TestProfile.empty() && !bProfiling && !Switches.Run.bInteractiveWeather && !Switches.Run.bInteractiveRcs;

    FKorvathDrivingProfile Profile = DrivingProfile;
    if (bScripted || bSettingsMenuOpen || bProfiling)
    {
        Profile.FfbEnabled = false;
    }
    if (InputDeviceManager != nullptr && !Profiler.GetOptions().bNoDirectInput)
    {
        InputDeviceManager->Update(GetGameWindowHandle(), bInteractive && !bScripted, Profile, bSettingsMenuOpen);
        if (bProfiling)
        {
            FKorvathProfileDeviceFacts Facts;
            Facts.bWheelProfileEnabled = Profile.WheelEnabled;
            Facts.bXInputConnected = bGamepadConnected;
            Facts.DirectInputDevices = static_cast<std::int32_t>(InputDeviceManager->GetDevices().size());
            Facts.DeviceDiscoveryCount = InputDeviceManager->GetEnumerationCount();
            Profiler.SetDeviceFacts(Facts);
        }
    }
    if (bScripted)
    {
        StopDeviceFeedback();
        return;
    }

    FKorvathControlFrame Frame;
    Frame.Pad = Pad;
    // Without the focus the frame holds no keys and no mouse movement, but the pad state stays in
    // it, and Context.bInteractive tells the later steps about it.
    if (bInteractive)
    {
        Frame = ReadControlFrame(*Controller, Pad);
    }
    const bool bPad = Pad.has_value();
    const bool bPaused = IsSimulationPaused();

    FKorvathDrivingContext Context;
    Context.Configuration = GetConfigurationSnapshot();
    Context.Profile = Profile;
    Context.bAnalogClutch = AnalogClutch;
    Context.bInteractive = bInteractive;
    Context.bMenuOpen = bSettingsMenuOpen;
    Context.bRcsInstalled = RcsSettings.Installed;
    Context.RcsModeButton = RcsSettings.ModeButton;

    // Thruster flight.
    const bool bWasFlying = RcsFlightState.Flying;
    if (bWasFlying && bInteractive && !bPad && !bSettingsMenuOpen && !bPaused)
    {
        // The keys change the thrust at a rate and do not set it: SpaceBar held for 0.5 s adds
        // 0.4, and going from zero to full takes 1.25 s. With both keys held it falls by 0.2 per
        // second, and with neither it keeps its value.
        const double Rate = (Frame.IsHeld("SpaceBar") ? 0.8 : 0.0) - (Frame.IsHeld("LeftControl") ? 1.0 : 0.0);
        KeyboardRcsThrust = std::clamp(KeyboardRcsThrust + Rate * DeltaSeconds, 0.0, 1.0);
    }
    else if (!bWasFlying)
    {
        KeyboardRcsThrust = 0.0;
    }
    const FKorvathRcsFlightInput FlightInput = BuildRcsFlightInput(Frame, Context, KeyboardRcsThrust, bWasFlying);
    LastRcsFlightInput = FlightInput;
    // Updates RcsFlightState in place, which is why Flying was read into bWasFlying beforehand;
    // comparing the two finds the passes in which flight starts or ends.
    FKorvathRcsFlightCommand FlightCommand =
        UpdateRcsFlightControls(RcsFlightState, RcsSettings.Installed, FlightInput);
    if (RcsFlightState.Blocked)
    {
        SetStatusMessage("Soltá RT y la cruceta para activar vuelo.", 3.0f);
    }
    const bool bFlying = RcsFlightState.Flying;
    if (bFlying != bWasFlying)
    {
        SetStatusMessage(bFlying ? "VUELO RCS activado: RT, stick izquierdo y cruceta." : "RCS desarmado: conducción.",
                         4.0f);
        bRcsPadSeen = bFlying && bPad;
        bRcsPadLost = false;
    }
    if (bFlying)
    {
        // The loss is remembered: a pad that was seen in this flight and is then missing sets
        // bRcsPadLost, and its return alone does not clear it. A flight without any pad does not
        // set it.
        bRcsPadSeen = bRcsPadSeen || bPad;
        bRcsPadLost = bRcsPadLost || (bRcsPadSeen && !bPad);
    }
    // Only a pause these controls made is lifted here; one made elsewhere (a self-test, an audit) stays.
    bool bFlightInputsMuted = false;
    // If something else has ended the pause meanwhile, the claim on it is given up, so that a
    // later pause made elsewhere is not lifted here.
    bRcsPausedSimulation = bRcsPausedSimulation && bPaused;
    if ((bFlying || bRcsPausedSimulation) && (bSettingsMenuOpen || !bInteractive || bRcsPadLost))
    {
        SetSimulationPaused(true);
        bRcsPausedSimulation = true;
    }
    if (IsSimulationPaused())
    {
        bFlightInputsMuted = true;
        if (bRcsPausedSimulation && !bSettingsMenuOpen && bInteractive)
        {
            // With the pad gone, flight resumes only on a press of G; with a pad back, no press is
            // needed. In both cases the trigger and the side inputs must be released, and without
            // a pad SpaceBar too, so that the resumed simulation does not begin with thrust or a
            // sideways push.
            const bool bWaitForToggle = bRcsPadLost && !bPad && !Frame.WasPressed("G");
            if (!bWaitForToggle && FlightInput.Trigger <= 0.03 && !FlightInput.Left && !FlightInput.Right &&
                (bPad || !Frame.IsHeld("SpaceBar")))
            {
                bRcsPadLost = false;
                bRcsPausedSimulation = false;
                SetSimulationPaused(false);
            }
        }
    }
    if (bSettingsMenuOpen || !bInteractive)
    {
        bFlightInputsMuted = true;
    }
    if (bFlightInputsMuted)
    {
        // Flying is left as it is: the vehicle stays in flight mode without input and is not
        // disarmed.
        FlightCommand.Collective = 0.0;
        FlightCommand.Roll = 0.0;
        FlightCommand.Pitch = 0.0;
        FlightCommand.Left = 0;
        FlightCommand.Right = 0;
        FlightCommand.AllowReserve = false;
    }

    // Driving.
    Context.Flight = RcsFlightState;
    Context.Channels =
        InputDeviceManager != nullptr ? InputDeviceManager->ReadChannels(Profile) : FKorvathDeviceChannels();
    FKorvathDrivingControls Controls = ComputeDrivingControls(Frame, Context);
    bWheelInUse = Controls.bWheelInUse;
    bWheelInvalid = Controls.bWheelInvalid;
    if (Controls.bShiftRefused)
    {
        SetStatusMessage("Desembragá antes de cambiar de marcha.", 3.0f);
    }
    FKorvathDriverInput& Input = Controls.Input;

    // One-shot actions. While the menu is open its panel has the focus and closes it on these keys itself, as the
    // press arrives and so before these controls run: a toggle since the last pass was that press, which must not
    // toggle the menu a second time.
    const bool bPanelHasMenuKeys =
        (bSettingsMenuOpen && SettingsPanel != nullptr) || SettingsMenuToggles != SettingsMenuTogglesSeenByControls;
    if (!bPanelHasMenuKeys && (Frame.WasPressed("Tab") || Frame.WasPressed("Gamepad_Special_Right")))
    {
        ToggleSettingsMenu();
    }
    const bool bResetKey = Frame.WasPressed("R");
    const bool bRollKey = Frame.WasPressed("Y") || Frame.WasPressed("Gamepad_FaceButton_Top");
    const bool bFlightLatched = RcsFlightState.Flying || RcsFlightState.ToggleLatched;
    if (bResetKey || (bRollKey && !bFlying))
    {
        ResetInTestArea();
        // The command built above belongs to the state before the reset, so a neutral one replaces
        // it, with Flying read again after the reset.
        FlightCommand = FKorvathRcsFlightCommand();
        FlightCommand.Flying = RcsFlightState.Flying;
    }
    else if (bRollKey && !bSettingsMenuOpen && bInteractive && !IsSimulationPaused())
    {
        const bool bSticksQuiet = std::abs(FlightInput.Roll) <= 0.15 && std::abs(FlightInput.Pitch) <= 0.15 &&
                                  !FlightInput.Left && !FlightInput.Right;
        FScopeLock Lock(VehicleLock);
        // A new roll needs quiet inputs, but while one is running the request is taken whatever
        // the sticks do.
        if (AutoRoll.IsRunning() || (FlightInput.Trigger <= 0.03 && bSticksQuiet))
        {
            ++AutoRollRequestCount;
            bAutoRollStartRequested = true;
            LastShownAutoRollRejection = -1;
        }
        else
        {
            SetStatusMessage("Soltá RT, stick izquierdo y cruceta para iniciar el roll con Y.", 4.0f);
        }
    }
    // The trigger limit is wider than the one for starting: 0.05 on the trigger refuses a start
    // but does not cancel a running roll, while 0.10 does both.
    if (bFlying && (FlightInput.Trigger > 0.08 || std::abs(FlightInput.Roll) > 0.15 ||
                    std::abs(FlightInput.Pitch) > 0.15 || FlightInput.Left || FlightInput.Right))
    {
        FScopeLock Lock(VehicleLock);
        if (AutoRoll.IsRunning())
        {
            bAutoRollCancelRequested = true;
        }
    }
    if (Frame.WasPressed("C") || Frame.WasPressed("Gamepad_FaceButton_Right"))
    {
        bDriverView = !bDriverView;
        DriverCamera->SetActive(bDriverView);
        ChaseCamera->SetActive(!bDriverView);
    }
    // Flips one flag, chosen by member pointer, on a copy of the configuration and hands the whole
    // copy to ApplyConfiguration, so the model is not edited in place.
    const auto ToggleConfiguration = [this](bool FKorvathVehicleConfiguration::*Flag)
    {
        FKorvathVehicleConfiguration Configuration = GetConfigurationSnapshot();
        Configuration.*Flag = !(Configuration.*Flag);
        (void)ApplyConfiguration(Configuration, false);
    };
    // The D-pad's left and right also serve as flight inputs, so the drive toggles are off while
    // flight is on or its toggle is latched. The flag was read before a possible reset in this
    // pass.
    if (!bFlightLatched)
    {
        if (Frame.WasPressed("F") || Frame.WasPressed("Gamepad_DPad_Left"))
        {
            ToggleConfiguration(&FKorvathVehicleConfiguration::FourWheelDrive);
        }
        if (Frame.WasPressed("L") || Frame.WasPressed("Gamepad_DPad_Right"))
        {
            ToggleConfiguration(&FKorvathVehicleConfiguration::LowRange);
        }
    }
    if (Frame.WasPressed("H") || Frame.WasPressed("Gamepad_DPad_Down"))
    {
        SetHeadlights(!HeadlightsOn);
    }
    if (AKorvathEnvironment* Environment = SceneController.Get())
    {
        if (Frame.WasPressed("U") || Frame.WasPressed("Gamepad_Special_Left"))
        {
            // The cycle is stopped first, so that the chosen hour stays. The fmod below wraps past
            // midnight: 22 h plus 3 becomes 1 h.
            Environment->SetDayNightCycle(false);
            Environment->SetHour(std::fmod(Environment->GetHour() + 3.0, 24.0));
        }
        if (Frame.WasPressed("N"))
        {
            Environment->SetDayNightCycle(false);
            Environment->SetHour(Environment->IsNight() ? 15.0 : 23.0);
        }
    }
    if (Frame.WasPressed("J"))
    {
        ToggleConfiguration(&FKorvathVehicleConfiguration::HillStartAssist);
    }
    if (Frame.WasPressed("K"))
    {
        ToggleConfiguration(&FKorvathVehicleConfiguration::HillDescent);
    }
    if (Frame.WasPressed("T"))
    {
        ToggleTelemetryRecording();
    }
    if (!bPanelHasMenuKeys && Frame.WasPressed("Escape"))
    {
        if (bSettingsMenuOpen)
        {
            ToggleSettingsMenu();
        }
        else
        {
            SetStatusMessage("Tab: configuración. Alt+F4: cerrar el simulador.", 5.0f);
        }
    }
    // Must come after both places above that toggle the menu; otherwise the next pass would take a
    // toggle made here for one made by the panel and ignore Tab and Escape once.
    SettingsMenuTogglesSeenByControls = SettingsMenuToggles;

    // Cameras: right stick.
    const bool bLooking = !bSettingsMenuOpen && bInteractive;
    if (bPad && bLooking)
    {
        const double DeadZone = Context.Configuration.DeadZone;
        const double LookX = ApplyStickDeadZone(Pad->ThumbRX, DeadZone);
        double LookY = ApplyStickDeadZone(Pad->ThumbRY, DeadZone);
        if (bDriverView)
        {
            // While AnalogClutch is on and the vehicle is not flying, the stick's vertical axis
            // does not move the view; OrbitCamera keeps the same rule.
            if (AnalogClutch && !bFlying)
            {
                LookY = 0.0;
            }
            // The stick sets an angle from the base pose and not a speed: a LookX of 1 is 80
            // degrees from the base yaw, a LookY of 0.5 adds 17.5 degrees of pitch. With the stick
            // at rest nothing is written, so a view set by the mouse stays.
            if (LookX != 0.0 || LookY != 0.0)
            {
                const FRotator Base = CameraBasePose.DriverCameraRelative.Rotator();
                DriverCamera->SetRelativeRotation(FRotator(Base.Pitch + 35.0 * LookY, Base.Yaw + 80.0 * LookX, 0.0));
            }
        }
        else
        {
            OrbitCamera(static_cast<float>(LookX), static_cast<float>(LookY), DeltaSeconds);
        }
    }

    // Wheel torque and rumble.
    const double WheelSteering = bWheelInUse ? Input.Steering : 0.0;
    // The wheel's speed in rad/s. Steering from -1 to 1 spans WheelDegrees, so one unit is half of
    // it, which gives pi / 360. A change of 0.01 in 0.01 s on a 900 degree wheel is about 7.85
    // rad/s. The floor of 0.001 s prevents a division by zero.
    const double SteeringRate =
        std::clamp((WheelSteering - PreviousWheelSteering) * Profile.WheelDegrees * 3.14159265358979323846 / 360.0 /
                       std::max(static_cast<double>(DeltaSeconds), 0.001),
                   -30.0, 30.0);
    PreviousWheelSteering = WheelSteering;
    const bool bForceFeedbackDevice = InputDeviceManager != nullptr && InputDeviceManager->IsForceFeedbackActive();
    // std::clamp lets a NaN through, so the rate is checked once more in this call and replaced by
    // zero if it is not finite.
    ForceFeedback =
        ComputeForceFeedback(FfbLastCommand, DeltaSeconds, Profile, GetStateSnapshot(),
                             !bProfiling && bInteractive && !bSettingsMenuOpen && !bWheelInvalid, bWheelInUse,
                             bForceFeedbackDevice, std::isfinite(SteeringRate) ? SteeringRate : 0.0);
    if (InputDeviceManager != nullptr)
    {
        InputDeviceManager->SetSteeringTorque(ForceFeedback.FfbCommand);
    }
    // When the pad in use changes or goes away, the old slot is set to zero, since the call
    // further down reaches only the current pad and would leave the old one at its last level.
    if (LastRumblePad >= 0 && LastRumblePad != GamepadIndex)
    {
        (void)FGamepads::SetState(LastRumblePad, 0, 0);
        LastRumblePad = -1;
    }
    if (bPad && !bProfiling)
    {
        // Levels outside 0 to 1 are clamped before the cast, as they would not fit in 16 bits; 0.5
        // gives 32767.
        const auto Motor = [](double Level)
        { return static_cast<std::uint16_t>(std::clamp(Level, 0.0, 1.0) * 65535.0); };
        (void)FGamepads::SetState(GamepadIndex, Motor(ForceFeedback.RumbleLow), Motor(ForceFeedback.RumbleHigh));
        LastRumblePad = GamepadIndex;
    }

    // Cameras: mouse.
    if (bLooking)
    {
        const double DeltaX = 0.15 * Frame.MouseDeltaX;
        const double DeltaY = 0.15 * Frame.MouseDeltaY;
        if (bDriverView)
        {
            // This also runs with a still mouse, so the limits of 40 and 85 degrees hold for a
            // view set by the stick as well.
            const FRotator Current = DriverCamera->GetRelativeRotation();
            DriverCamera->SetRelativeRotation(FRotator(std::clamp(Current.Pitch - DeltaY, -40.0, 40.0),
                                                       std::clamp(Current.Yaw + DeltaX, -85.0, 85.0), Current.Roll));
        }
        else
        {
            const FRotator Current = SpringArm->GetRelativeRotation();
            SpringArm->SetRelativeRotation(
                FRotator(std::clamp(Current.Pitch + DeltaY, -50.0, 8.0), Current.Yaw + DeltaX, Current.Roll));
            if (Frame.MouseWheel != 0.0)
            {
                SpringArm->TargetArmLength =
                    static_cast<float>(std::clamp(SpringArm->TargetArmLength - 25.0 * Frame.MouseWheel, 250.0, 3000.0));
            }
        }
        if (Frame.WasPressed("Gamepad_RightThumbstick"))
        {
            SpringArm->SetRelativeTransform(CameraBasePose.SpringArmRelative);
            SpringArm->TargetArmLength = CameraBasePose.ArmLength;
            DriverCamera->SetRelativeTransform(CameraBasePose.DriverCameraRelative);
            CameraPivot->ResetToVehicle();
            SpringArm->ResetArmBlend();
        }
    }

    // Publish: the one-shot requests accumulate until the physics step takes them.
    FScopeLock Lock(VehicleLock);
    // Added, not assigned: two shifts up pressed before the next physics step arrive as 2. The
    // start request is likewise kept by the or. The axes below are levels, so the newest value
    // simply replaces the old one.
    DriverInput.GearRequest += Input.GearRequest;
    DriverInput.bStartEngine = DriverInput.bStartEngine || Input.bStartEngine;
    RcsFlightCommand = FlightCommand;
    DriverInput.bWheelDeviceSteering = Input.bWheelDeviceSteering;
    DriverInput.Throttle = Input.Throttle;
    DriverInput.Brake = Input.Brake;
    DriverInput.Steering = Input.Steering;
    DriverInput.ClutchEngagement = Input.ClutchEngagement;
    DriverInput.Handbrake = Input.Handbrake;
    DriverInput.SteeringRatio = Input.SteeringRatio;
}

// Treats the stick as a rate, up to 90 degrees per second of yaw and 55 of pitch, so the movement
// does not depend on the frame rate. A time step that is zero, negative or not finite is ignored,
// since a NaN would stay in the arm's rotation.
void AKorvathVehicle::OrbitCamera(float YawInput, float PitchInput, float DeltaSeconds)
{
    if (!std::isfinite(DeltaSeconds) || DeltaSeconds <= 0.0f)
    {
        return;
    }
    const FRotator Current = SpringArm->GetRelativeRotation();
    // std::remainder keeps the yaw between -180 and 180 degrees: 179 plus 9 becomes -172.
    const double Yaw =
        std::remainder(Current.Yaw + std::clamp(static_cast<double>(YawInput), -1.0, 1.0) * 90.0 * DeltaSeconds, 360.0);
    double Pitch = Current.Pitch;
    if (!(AnalogClutch && !RcsFlightState.Flying))
    {
        Pitch = std::clamp(Pitch + std::clamp(static_cast<double>(PitchInput), -1.0, 1.0) * 55.0 * DeltaSeconds, -50.0,
                           8.0);
    }
    SpringArm->SetRelativeRotation(FRotator(Pitch, Yaw, 0.0));
}
