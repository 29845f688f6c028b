/*
 * Starts the audio module headless, drives its focus handling by broadcasting the begin-frame hook
 * by hand, and checks the main device before and after shutdown.
 */
#include "Engine/Audio/AudioModule.h"

#include "Engine/Audio/AudioDevice.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Framework/FrameHooks.h"
#include "Engine/Framework/GameEngine.h"

#include <gtest/gtest.h>

TEST(AudioModule, HeadlessStartupRunsTheNullDeviceAndFollowsTheViewportsFocus)
{
    FCommandLine::Set("-Headless");
    ASSERT_TRUE(FAudioModule::Startup());
    FAudioDevice* Device = FAudioDevice::GetMainDevice();
    ASSERT_NE(Device, nullptr);
    EXPECT_TRUE(Device->IsNullOutput());
    EXPECT_TRUE(Device->IsRunning());
    EXPECT_EQ(Device->GetSampleRate(), 48000);

    UGameEngine* Engine = NewObject<UGameEngine>(nullptr);
    Device->SetUnfocusedVolumeMultiplier(0.5f);
    Engine->GetViewport().bHasFocus = false;
    FFrameHooks::OnBeginFrame().Broadcast(*Engine);
    EXPECT_EQ(Device->GetMixer().GetMasterGain(), 0.5f);
    Engine->GetViewport().bHasFocus = true;
    FFrameHooks::OnBeginFrame().Broadcast(*Engine);
    EXPECT_EQ(Device->GetMixer().GetMasterGain(), 1.0f);

    FAudioModule::Shutdown();
    EXPECT_EQ(FAudioDevice::GetMainDevice(), nullptr);
    // The engine outlives the module here, so this broadcast reaches any handler still registered.
    // It has no expectation of its own: the test passes by getting through it.
    FFrameHooks::OnBeginFrame().Broadcast(*Engine);
    Engine->MarkAsGarbage();
    CollectGarbage();
    FCommandLine::Set("");
}
