/*
 * Ties the main audio device to the game's life. Startup hooks a per-frame update and opens the
 * device, the update passes on window focus and services the device, and Shutdown undoes both.
 */
#include "Engine/Audio/AudioModule.h"

#include "Engine/Audio/AudioDevice.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Framework/FrameHooks.h"
#include "Engine/Framework/GameEngine.h"

#include <cstdlib>

namespace
{
FDelegateHandle BeginFrameHandle;

bool IsHeadlessRun()
{
    const char* X11 = std::getenv("DISPLAY");
    const char* Wayland = std::getenv("WAYLAND_DISPLAY");
    const bool bHasDisplay = (X11 != nullptr && X11[0] != '\0') || (Wayland != nullptr && Wayland[0] != '\0');
    // A display variable that is set but empty counts as no display.
    return !bHasDisplay || FCommandLine::HasFlag("Headless");
}

void OnBeginFrame(UGameEngine& Engine)
{
    // The device is looked up anew each frame, so the hook does nothing while there is none.
    if (FAudioDevice* Device = FAudioDevice::GetMainDevice())
    {
        Device->SetApplicationHasFocus(Engine.GetViewport().bHasFocus);
        Device->Update();
    }
}
} // namespace

bool FAudioModule::Startup()
{
    // Without this check a second Startup would bind the update again and run it twice per frame.
    if (!BeginFrameHandle.IsValid())
    {
        BeginFrameHandle = FFrameHooks::OnBeginFrame().Add(&OnBeginFrame);
    }
    return FAudioDevice::GetMainDevice() != nullptr || FAudioDevice::StartupMainDevice(IsHeadlessRun());
}

void FAudioModule::Shutdown()
{
    FFrameHooks::OnBeginFrame().Remove(BeginFrameHandle);
    // Clearing the handle lets a later Startup bind the update again.
    BeginFrameHandle.Reset();
    FAudioDevice::ShutdownMainDevice();
}
