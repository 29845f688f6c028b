// Merging the steering wheel and pedals into the gamepad and keyboard controls of one frame.
#pragma once

#include "Drovane/Dynamics/Vehicle/KorvathDriverInput.h"
#include "Drovane/Input/KorvathInputDeviceInfo.h"
#include "Drovane/Shared/Records/KorvathDrivingProfile.h"

struct FKorvathWheelMergeResult
{
    FKorvathDriverInput Input;
    bool bWheelInUse = false;   // the wheel and pedals drive the controls this frame
    bool bWheelInvalid = false; // the wheel is enabled but a channel it needs is not usable
};

// The controls the vehicle is left with when nobody may drive it: brake on, clutch open, everything else off.
FKorvathDriverInput MakeNeutralDriverInput();

// PadInput is what the gamepad and keyboard gave; bActive is false while the game window is not in front (the
// result is then the neutral controls). A wheel that is enabled but has an unusable channel also gives the
// neutral controls and sets bWheelInvalid; a disabled wheel leaves PadInput as it is.
FKorvathWheelMergeResult MergeWheelPedalInput(const FKorvathDriverInput& PadInput,
                                              const FKorvathDrivingProfile& Profile,
                                              const FKorvathDeviceChannels& Channels, bool bActive);
