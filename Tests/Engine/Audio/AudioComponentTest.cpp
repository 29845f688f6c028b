/*
 * Checks that audio components start, fade, restart, report and stop as asked, and that the
 * sources they put into the device's mixer come and go with them. The fixture's device is never
 * started, so sound time moves just when a test renders a block, and Device.Update then hands the
 * queued progress events to the listeners. A main device must be set before a component is
 * created, since creation returns null without one. Levels are read back from a recording of the
 * mix, frame by frame. The last test instead runs a started device against the real clock.
 */
#include "Engine/Audio/AudioComponent.h"

#include "Engine/Audio/NullAudioOutput.h"
#include "Engine/Audio/SoundWave.h"
#include "Engine/Audio/SynthComponent.h"
#include "Engine/Framework/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
// A mono synth whose sample i is (i + 1) / 2^20, so a recording shows which samples it holds.
class USteppedSynth : public USynthComponent
{
    DROVANE_CLASS(USteppedSynth, USynthComponent)
public:
    bool Init(std::int32_t SampleRate) override
    {
        InitRate = SampleRate;
        return true;
    }
    std::int32_t Generate(float* Out, std::int32_t NumSamples) override
    {
        for (std::int32_t Index = 0; Index < NumSamples; ++Index)
        {
            // Counting up before the write makes the first sample 1 / 2^20, so no sample can be
            // mistaken for silence. Dividing by a power of two keeps the value exact in float
            // while the count stays within 2^24, which lets the test compare with ASSERT_EQ.
            Out[Index] = static_cast<float>(++Produced) / 1048576.0f;
        }
        return NumSamples;
    }
    std::int32_t InitRate = 0;
    std::uint32_t Produced = 0;
};

class AudioComponentFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FAudioDevice::SetMainDevice(&Device);
        World = UWorld::CreateWorld(EWorldType::Game);
    }
    void TearDown() override
    {
        // A test may have destroyed the world itself, as the persistence test does, so it is ended
        // here only if still valid.
        if (IsValid(World))
        {
            World->DestroyWorld(EEndPlayReason::Quit);
        }
        for (UObject* Object : Owned)
        {
            if (IsValid(Object))
            {
                Object->MarkAsGarbage();
            }
        }
        // Collection runs while Device is still the main device; the pointer is cleared
        // afterwards, before the fixture's Device member goes away.
        CollectGarbage();
        FAudioDevice::SetMainDevice(nullptr);
    }

    // Renders Blocks mixer blocks of 5 ms, then runs the game thread's update.
    void Advance(std::int32_t Blocks)
    {
        // Room for 240 stereo frames, left and right interleaved; 240 / 48000 s is 5 ms.
        std::vector<float> Block(2 * 240);
        for (std::int32_t Index = 0; Index < Blocks; ++Index)
        {
            Device.GetMixer().Render(Block.data(), 240);
        }
        // One update follows the whole run of blocks, so events from several blocks arrive
        // together.
        Device.Update();
    }

    // A looping wave of Seconds at 48 kHz, every sample 0.5.
    USoundWave* MakeWave(double Seconds, bool bLooping = true)
    {
        auto Data = std::make_shared<FWaveData>();
        Data->NumChannels = 1;
        Data->SampleRate = 48000;
        // 16384 / 32768 gives the 0.5 level. The cast drops a fraction of a sample, if Seconds
        // leaves one.
        Data->Pcm.assign(static_cast<std::size_t>(Seconds * 48000.0), 16384);
        Data->bLooping = bLooping;
        USoundWave* Wave = NewObject<USoundWave>();
        Wave->SetWaveData(Data);
        Owned.push_back(Wave);
        return Wave;
    }

    FAudioDevice Device{std::make_unique<FNullAudioOutput>()};
    UWorld* World = nullptr;
    std::vector<UObject*> Owned;
};
} // namespace

TEST_F(AudioComponentFixture, PlaybackPercentEventsArriveInOrderOnTheGameThread)
{
    USoundWave* Wave = MakeWave(1.0);
    // Starting 0.875 s into a 1 s wave puts playback at frame 42000, near enough to the end for
    // the loop to wrap during the test.
    UAudioComponent* Component = UAudioComponent::CreateSound2D(World, Wave, 1.0f, 1.0f, 0.875f, true, true);
    ASSERT_NE(Component, nullptr);
    std::vector<float> Seen;
    const USoundWave* ReportedWave = nullptr;
    Component->OnAudioPlaybackPercentNative.Add(
        [&](const UAudioComponent* Reporter, const USoundWave* Sound, float Percent)
        {
            EXPECT_EQ(Reporter, Component);
            ReportedWave = Sound;
            Seen.push_back(Percent);
        });
    std::vector<float> Block(480);
    for (int Index = 0; Index < 30; ++Index)
    {
        // Rendering without Device.Update leaves the reports queued, which is what the next check
        // relies on.
        Device.GetMixer().Render(Block.data(), 240);
    }
    EXPECT_TRUE(Seen.empty()) << "only the game thread's update delivers";
    Device.Update();
    ASSERT_EQ(Seen.size(), 30u);
    EXPECT_EQ(ReportedWave, Wave);
    for (std::size_t Index = 0; Index < Seen.size(); ++Index)
    {
        // Each report gives the position at the end of its block. The first is 42240 / 48000 =
        // 0.88; at index 24 the sum is 48000, so the remainder and the expected value are 0.
        const double Expected = static_cast<double>((42000 + 240 * (Index + 1)) % 48000) / 48000.0;
        EXPECT_NEAR(Seen[Index], Expected, 1e-5) << "event " << Index;
    }
    // Rising, apart from the one wrap of the loop.
    int Wraps = 0;
    for (std::size_t Index = 1; Index < Seen.size(); ++Index)
    {
        Wraps += Seen[Index] < Seen[Index - 1] ? 1 : 0;
    }
    EXPECT_EQ(Wraps, 1);
    EXPECT_TRUE(Component->IsPlaying());
}

TEST_F(AudioComponentFixture, FadesShapeTheHeardGainAndAFadeOutStopsAndDestroys)
{
    USoundWave* Wave = MakeWave(30.0);
    UAudioComponent* Component = UAudioComponent::CreateSound2D(World, Wave, 0.5f, 1.0f, 0.0f, true, true);
    ASSERT_NE(Component, nullptr);
    // CreateSound2D has already started the sound, so this replaces that playback with one that
    // begins 12 s into the wave and rises from silence.
    Component->FadeIn(0.65f, 1.0f, 12.0f, EAudioFaderCurve::SCurve);
    Device.StartRecording(1.0);
    Advance(130); // 0.65 s
    FRecordedAudio Recorded = Device.StopRecording();
    // 0.5 (wave) x 0.5 (multiplier) x fade level.
    EXPECT_NEAR(Recorded.Samples[2 * 15600], 0.125f, 1e-6f) << "half-way up the S-curve";
    // Frame 7800 is a quarter of the 31200-frame fade, where the S-curve gives (1 - cos(pi / 4)) /
    // 2 = 0.14644661. The index is doubled because the recording is interleaved stereo.
    EXPECT_NEAR(Recorded.Samples[2 * 7800], 0.25f * 0.14644661f, 1e-6f);
    Advance(1);
    // One source, not two: the playback that FadeIn replaced has left the mixer.
    EXPECT_EQ(Device.GetMixer().GetNumSources(), 1u);

    Component->SetVolumeMultiplier(1.0f);
    EXPECT_EQ(Component->GetVolumeMultiplier(), 1.0f);
    Component->FadeOut(0.65f, 0.0f, EAudioFaderCurve::SCurve);
    // 129 blocks are 30960 of the fade's 31200 frames, so the component must still be playing. The
    // single block after them completes the fade, and the update in that Advance destroys the
    // component.
    Advance(129);
    EXPECT_TRUE(Component->IsPlaying());
    EXPECT_FALSE(Component->IsGarbage());
    Advance(1);
    EXPECT_FALSE(Component->IsPlaying());
    EXPECT_TRUE(Component->IsGarbage()) << "auto-destroyed once the fade-out ended";
    EXPECT_EQ(Device.GetMixer().GetNumSources(), 0u);
}

TEST_F(AudioComponentFixture, RestartAtATimeAndStopAreImmediate)
{
    USoundWave* Wave = MakeWave(30.0);
    UAudioComponent* Component = UAudioComponent::CreateSound2D(World, Wave, 1.0f, 1.0f, 0.0f, true, false);
    ASSERT_NE(Component, nullptr);
    float Last = -1.0f;
    int Finished = 0;
    Component->OnAudioPlaybackPercentNative.Add([&](const UAudioComponent*, const USoundWave*, float Percent)
                                                { Last = Percent; });
    Component->OnAudioFinishedNative.Add([&](UAudioComponent*) { ++Finished; });
    Advance(1);
    Component->FadeIn(0.1f, 1.0f, 12.0f, EAudioFaderCurve::SCurve);
    // Counted before another Advance, so the finish event for the replaced playback is raised
    // inside FadeIn itself.
    EXPECT_EQ(Finished, 1) << "the replaced playback ended";
    Advance(1);
    // The report is a fraction of the 30 s wave. One 5 ms block after starting at 12 s gives
    // 12.005 s.
    EXPECT_NEAR(Last * 30.0f, 12.005f, 1e-4f);
    Component->Stop();
    EXPECT_FALSE(Component->IsPlaying());
    EXPECT_EQ(Finished, 2);
    EXPECT_EQ(Device.GetMixer().GetNumSources(), 0u);
    EXPECT_FALSE(Component->IsGarbage()) << "no auto-destroy asked";
    // One block from 29.999 s reaches 30.004 s, past the end of the wave, so playback carries on
    // from its start.
    Component->Play(29.999f);
    Advance(1);
    EXPECT_TRUE(Component->IsPlaying()) << "a looping wave wraps";
    Component->MarkAsGarbage();
    EXPECT_EQ(Device.GetMixer().GetNumSources(), 0u);
}

TEST_F(AudioComponentFixture, PersistentSoundsOutliveTheirWorldAndOthersDoNot)
{
    USoundWave* Wave = MakeWave(5.0);
    UAudioComponent* Persistent = UAudioComponent::CreateSound2D(World, Wave, 1.0f, 1.0f, 0.0f, true, true);
    UAudioComponent* Local = UAudioComponent::CreateSound2D(World, Wave, 1.0f, 1.0f, 0.0f, false, true);
    ASSERT_NE(Persistent, nullptr);
    ASSERT_NE(Local, nullptr);
    // A persistent component belongs to no world, which is why destroying the world leaves it
    // playing while the local one goes.
    EXPECT_EQ(Persistent->GetWorld(), nullptr);
    EXPECT_EQ(Local->GetWorld(), World);
    EXPECT_EQ(Device.GetMixer().GetNumSources(), 2u);
    World->DestroyWorld(EEndPlayReason::LevelTransition);
    EXPECT_TRUE(Local->IsGarbage());
    EXPECT_FALSE(Persistent->IsGarbage());
    EXPECT_TRUE(Persistent->IsPlaying());
    EXPECT_EQ(Device.GetMixer().GetNumSources(), 1u);
    // With no world to end it, the persistent component has to be handed to TearDown.
    Owned.push_back(Persistent);

    // No sound, no world or no device: nothing is made.
    EXPECT_EQ(UAudioComponent::CreateSound2D(World, nullptr), nullptr);
    FAudioDevice::SetMainDevice(nullptr);
    EXPECT_EQ(UAudioComponent::CreateSound2D(nullptr, Wave, 1.0f, 1.0f, 0.0f, true), nullptr);
    // The device is put back so that the null result below comes from the wave having no data, not
    // from a missing device.
    FAudioDevice::SetMainDevice(&Device);
    USoundWave* Empty = NewObject<USoundWave>();
    Owned.push_back(Empty);
    EXPECT_EQ(UAudioComponent::CreateSound2D(nullptr, Empty, 1.0f, 1.0f, 0.0f, true), nullptr);
}

TEST_F(AudioComponentFixture, SynthComponentPlaysThroughItsAudioComponentSampleExactly)
{
    USteppedSynth* Synth = NewObject<USteppedSynth>(World, "EngineSound");
    ASSERT_NE(Synth, nullptr);
    Device.StartRecording(1.0);
    Synth->Start();
    EXPECT_EQ(Synth->InitRate, 48000);
    EXPECT_TRUE(Synth->IsPlaying());
    ASSERT_NE(Synth->GetAudioComponent(), nullptr);
    Advance(4);
    // The gain ramps to zero across the fifth block, so the exact comparison covers just the first
    // four, 960 frames, and silence starts at frame 240 * 5 = 1200.
    Synth->GetAudioComponent()->SetVolumeMultiplier(0.0f);
    Advance(2);
    FRecordedAudio Recorded = Device.StopRecording();
    ASSERT_EQ(Recorded.Samples.size(), 2u * 240u * 6u);
    for (std::size_t Frame = 0; Frame < 960; ++Frame)
    {
        const float Expected = static_cast<float>(Frame + 1) / 1048576.0f;
        ASSERT_EQ(Recorded.Samples[2 * Frame], Expected) << "frame " << Frame;
        ASSERT_EQ(Recorded.Samples[2 * Frame + 1], Expected) << "frame " << Frame;
    }
    EXPECT_EQ(Recorded.Samples[2 * (240 * 5)], 0.0f) << "silent after the one ramp block";

    // The count is taken before the synth is marked; two more rendered blocks would raise it by
    // 480 if the mixer still pulled from it.
    const std::uint32_t Before = Synth->Produced;
    Synth->MarkAsGarbage();
    Advance(2);
    EXPECT_EQ(Synth->Produced, Before) << "a destroyed synth is never asked again";
    EXPECT_EQ(Device.GetMixer().GetNumSources(), 0u);
}

TEST(AudioComponentRealTime, EventsFollowTheRunningDeviceAndAFadeOutEndsOnItsOwn)
{
    FAudioDevice Device(std::make_unique<FNullAudioOutput>());
    FAudioDevice::SetMainDevice(&Device);
    ASSERT_TRUE(Device.Start());
    auto Data = std::make_shared<FWaveData>();
    Data->NumChannels = 1;
    Data->SampleRate = 48000;
    Data->Pcm.assign(48000 * 10, 1000);
    Data->bLooping = true;
    USoundWave* Wave = NewObject<USoundWave>();
    Wave->SetWaveData(Data);
    // A null world is accepted here because the sound is persistent. Starting at 2 s of 10 s makes
    // the reports begin just above 0.2.
    UAudioComponent* Component = UAudioComponent::CreateSound2D(nullptr, Wave, 1.0f, 1.0f, 2.0f, true, true);
    ASSERT_NE(Component, nullptr);
    std::vector<float> Seen;
    Component->OnAudioPlaybackPercentNative.Add([&](const UAudioComponent*, const USoundWave*, float Percent)
                                                { Seen.push_back(Percent); });
    const auto Start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - Start < std::chrono::milliseconds(200))
    {
        Device.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    ASSERT_FALSE(Seen.empty());
    // In about 0.2 s playback stays far from the loop point at 10 s, so the reports must rise
    // without a wrap.
    EXPECT_TRUE(std::is_sorted(Seen.begin(), Seen.end()));
    EXPECT_GT(Seen.front(), 0.2f);
    // 2 s into a 10 s wave, then about 0.2 s of real time.
    EXPECT_GT(Seen.back() * 10.0f, 2.1f);
    EXPECT_LT(Seen.back() * 10.0f, 2.5f);

    Component->FadeOut(0.05f, 0.0f, EAudioFaderCurve::SCurve);
    // Allows at least 500 ms of sleep for a 50 ms fade, and leaves early once the component is no
    // longer valid.
    for (int Frame = 0; Frame < 50 && IsValid(Component); ++Frame)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Device.Update();
    }
    EXPECT_FALSE(IsValid(Component)) << "auto-destroyed after its fade-out";
    // The output is stopped before the wave is marked and collected, and the main device pointer
    // is cleared before the local Device is destroyed.
    Device.Stop();
    FAudioDevice::SetMainDevice(nullptr);
    Wave->MarkAsGarbage();
    CollectGarbage();
}
