/*
 * Exercises the device that drives the mixer: real-time rendering through the null output, the
 * focus gain, the client list and the main-device pointer. The first test starts the output and
 * compares rendered frames with a steady clock, then uses a ramp generator to prove that the
 * recording has no gap or repeat. The others never start it and check the effect of each call
 * directly.
 */
#include "Engine/Audio/AudioDevice.h"

#include "Engine/Audio/NullAudioOutput.h"
#include "Engine/Audio/SynthMixerSource.h"
#include "Engine/Framework/World.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace
{
// Sample i is i x 1e-6 (exact enough in float to tell every sample of a second apart).
class FRampGenerator : public IAudioGenerator
{
public:
    bool Init(std::int32_t) override { return true; }
    std::int32_t Generate(float* Out, std::int32_t NumSamples) override
    {
        for (std::int32_t Index = 0; Index < NumSamples; ++Index)
        {
            Out[Index] = static_cast<float>(Next++) * 1e-6f;
        }
        return NumSamples;
    }
    // Carries on from one Generate call to the next, so a lost or repeated block shows up as a
    // jump in the ramp.
    std::uint32_t Next = 1;
};

class FCountingClient : public FAudioDevice::IClient
{
public:
    void UpdateOnGameThread() override { ++Updates; }
    int Updates = 0;
};
} // namespace

TEST(AudioDevice, NullOutputRunsTheMixerInRealTimeAndRecordsEverySample)
{
    FAudioDevice Device(std::make_unique<FNullAudioOutput>());
    EXPECT_TRUE(Device.IsNullOutput());
    FRampGenerator Generator;
    Device.GetMixer().AddSource(std::make_shared<FSynthMixerSource>(Generator));
    // The clock starts before the device and is read again before the frame count is, so a few
    // frames may be rendered after Elapsed was taken; the 0.05 s allowance below covers that.
    const auto Start = std::chrono::steady_clock::now();
    ASSERT_TRUE(Device.Start());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Device.StartRecording(5.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const FRecordedAudio Recorded = Device.StopRecording();
    const double Elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    const double Rendered = static_cast<double>(Device.GetMixer().GetRenderedFrames()) / 48000.0;
    Device.Stop();

    // Real time within what a loaded machine's sleeps allow; a free-running mixer would be hundreds of times ahead.
    EXPECT_GT(Rendered, 0.5 * Elapsed);
    EXPECT_LT(Rendered, Elapsed + 0.05);
    ASSERT_EQ(Recorded.NumChannels, 2);
    ASSERT_EQ(Recorded.SampleRate, 48000);
    const std::size_t Frames = Recorded.Samples.size() / 2;
    // 7200 frames, or 0.15 s: half of the 0.3 s slept while recording, to tolerate late wake-ups.
    EXPECT_GT(Frames, 48000u * 15 / 100);
    EXPECT_EQ(Frames % Device.GetBlockFrames(), 0u);
    // Contiguous: each frame is the generator's next sample on both sides.
    const auto First = static_cast<std::uint32_t>(std::lround(Recorded.Samples[0] / 1e-6f));
    for (std::size_t Frame = 0; Frame < Frames; ++Frame)
    {
        const float Expected = static_cast<float>(First + Frame) * 1e-6f;
        ASSERT_EQ(Recorded.Samples[2 * Frame], Expected) << "frame " << Frame;
        ASSERT_EQ(Recorded.Samples[2 * Frame + 1], Expected) << "frame " << Frame;
    }
}

TEST(AudioDevice, FocusRuleScalesTheMasterMix)
{
    FAudioDevice Device(std::make_unique<FNullAudioOutput>());
    EXPECT_EQ(Device.GetMixer().GetMasterGain(), 1.0f);
    Device.SetUnfocusedVolumeMultiplier(0.25f);
    // While the application has focus, the stored multiplier leaves the master gain at 1; it
    // applies once focus is lost.
    EXPECT_EQ(Device.GetMixer().GetMasterGain(), 1.0f);
    Device.SetApplicationHasFocus(false);
    EXPECT_EQ(Device.GetMixer().GetMasterGain(), 0.25f);
    Device.SetUnfocusedVolumeMultiplier(1.0f);
    EXPECT_EQ(Device.GetMixer().GetMasterGain(), 1.0f);
    // A negative multiplier is clamped to 0. Regaining focus restores full gain whatever the
    // multiplier is.
    Device.SetUnfocusedVolumeMultiplier(-3.0f);
    EXPECT_EQ(Device.GetMixer().GetMasterGain(), 0.0f);
    Device.SetApplicationHasFocus(true);
    EXPECT_EQ(Device.GetMixer().GetMasterGain(), 1.0f);
}

TEST(AudioDevice, UpdateRunsEachClientOnceAndMainDeviceCanBeReplaced)
{
    FAudioDevice Device(std::make_unique<FNullAudioOutput>());
    FCountingClient A;
    FCountingClient B;
    Device.AddClient(&A);
    // Adding the same client again has no effect: two updates give A a count of 2, not 3 or 4.
    Device.AddClient(&A);
    Device.AddClient(&B);
    Device.Update();
    Device.RemoveClient(&B);
    Device.Update();
    EXPECT_EQ(A.Updates, 2);
    EXPECT_EQ(B.Updates, 1);

    FAudioDevice::SetMainDevice(&Device);
    EXPECT_EQ(FAudioDevice::GetMainDevice(), &Device);
    UWorld* World = UWorld::CreateWorld(EWorldType::Game);
    EXPECT_EQ(FAudioDevice::GetAudioMixerDevice(World), &Device);
    EXPECT_EQ(FAudioDevice::GetAudioMixerDevice(nullptr), nullptr);
    EXPECT_TRUE(FAudioDevice::AllowsAudioPlayback(World));
    EXPECT_TRUE(FAudioDevice::IsAlive(&Device));
    FAudioDevice::SetMainDevice(nullptr);
    EXPECT_EQ(FAudioDevice::GetMainDevice(), nullptr);
    EXPECT_FALSE(FAudioDevice::AllowsAudioPlayback(World));
    World->DestroyWorld(EEndPlayReason::Quit);
    CollectGarbage();

    auto Gone = std::make_unique<FAudioDevice>(std::make_unique<FNullAudioOutput>());
    const FAudioDevice* Address = Gone.get();
    EXPECT_TRUE(FAudioDevice::IsAlive(Address));
    Gone.reset();
    // Address now points to a destroyed device, so IsAlive has to answer from the pointer value
    // without reading through it.
    EXPECT_FALSE(FAudioDevice::IsAlive(Address));
}
