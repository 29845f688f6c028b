// The key and button bindings of driving: from one frame's keyboard, gamepad and wheel readings to the controls the
// physics step takes and the thruster pilot's raw input.
#pragma once

#include "Drovane/Dynamics/Vehicle/KorvathDriverInput.h"
#include "Drovane/Input/KorvathControlFrame.h"
#include "Drovane/Input/KorvathInputDeviceInfo.h"
#include "Drovane/Rcs/KorvathRcsFlightControls.h"
#include "Drovane/Rcs/KorvathRcsFlightState.h"
#include "Drovane/Shared/Records/KorvathDrivingProfile.h"
#include "Drovane/Shared/Records/KorvathVehicleConfiguration.h"

#include <cstdint>

// Everything besides the frame's readings that the bindings depend on.
struct FKorvathDrivingContext
{
    FKorvathVehicleConfiguration Configuration;
    FKorvathDrivingProfile Profile;
    bool bAnalogClutch = false;      // the right stick's vertical axis works the clutch
    bool bInteractive = true;        // the game window is in front
    bool bMenuOpen = false;          // the settings menu is open
    bool bRcsInstalled = false;      // the thruster kit is fitted
    std::int32_t RcsModeButton = 0;  // 1: the left-stick press toggles flight; otherwise the left face button does
    FKorvathRcsFlightState Flight;   // after this frame's flight-mode update
    FKorvathDeviceChannels Channels; // this frame's wheel and pedal readings
};

struct FKorvathDrivingControls
{
    FKorvathDriverInput Input;  // GearRequest and bStartEngine are this frame's requests only
    bool bWheelInUse = false;   // the wheel and pedals drive
    bool bWheelInvalid = false; // the wheel is enabled but unusable
    bool bShiftRefused = false; // a manual shift was asked for with the clutch engaged
};

// The gamepad buttons (FGamepadButtons bits) that toggle flight and work the clutch; they never coincide.
std::uint16_t GetRcsModeButton(std::int32_t ModeButton);
std::uint16_t GetClutchButton(bool bRcsInstalled, std::int32_t ModeButton);

// The driving controls of the frame, wheel merged in, the manual-shift guard applied, and neutral controls while
// the window is in the background, the menu is open, or (drive only) while flying or a flight toggle is latched.
FKorvathDrivingControls ComputeDrivingControls(const FKorvathControlFrame& Frame,
                                               const FKorvathDrivingContext& Context);

// The thruster pilot's raw input of the frame; KeyboardThrust is the keyboard collective level (0..1).
FKorvathRcsFlightInput BuildRcsFlightInput(const FKorvathControlFrame& Frame, const FKorvathDrivingContext& Context,
                                           double KeyboardThrust, bool bFlying);
