/*
 * Feeds known signals into the mixer and checks the recorded mix for exact samples, gains, ramps,
 * fades, source lifetime, playback reports and resampling. Sources are added to the mixer, and
 * each Render call advances them by the frames asked for and appends the result to a running
 * recording. Nothing here runs on a clock, so positions follow from block counts: 240 frames are 5
 * ms at 48 kHz. Recordings are interleaved stereo, so frame n sits at samples 2n and 2n + 1.
 */
#include "Engine/Audio/AudioMixer.h"

#include "Engine/Audio/SynthMixerSource.h"
#include "Engine/Audio/WaveMixerSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// A deterministic mono noise whose every sample is known from its index.
float NoiseSample(std::uint32_t Index)
{
    // Unsigned arithmetic wraps, so the value depends on Index alone.
    std::uint32_t State = Index * 2654435761u + 12345u;
    State ^= State >> 13;
    State *= 0x5bd1e995u;
    State ^= State >> 15;
    // The low 16 bits give multiples of 1 / 65536 from -0.5 up to, but not including, 0.5. Float
    // holds these exactly, so tests can compare with ASSERT_EQ.
    return static_cast<float>(State & 0xFFFF) / 65536.0f - 0.5f;
}

class FNoiseGenerator : public IAudioGenerator
{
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
            Out[Index] = NoiseSample(Next++);
        }
        return NumSamples;
    }
    std::int32_t InitRate = 0;
    // Advances by the samples delivered, not by calls, so the noise is the same however the stream
    // is split into blocks.
    std::uint32_t Next = 0;
};

std::shared_ptr<FWaveData> MakeConstantWave(std::int64_t Frames, std::int16_t Value, std::int32_t Rate = 48000)
{
    auto Wave = std::make_shared<FWaveData>();
    Wave->NumChannels = 1;
    Wave->SampleRate = Rate;
    // A 16-bit value v plays at v / 32768: 16384 is heard as 0.5 and 8192 as 0.25.
    Wave->Pcm.assign(static_cast<std::size_t>(Frames), Value);
    return Wave;
}

void RenderBlocks(FAudioMixer& Mixer, std::int32_t Blocks, std::int32_t BlockFrames = 240)
{
    std::vector<float> Block(static_cast<std::size_t>(BlockFrames) * 2);
    for (std::int32_t Index = 0; Index < Blocks; ++Index)
    {
        Mixer.Render(Block.data(), BlockFrames);
    }
}
} // namespace

TEST(AudioMixer, SynthOutputReachesTheRecordingSampleExactly)
{
    FAudioMixer Mixer(48000);
    FNoiseGenerator Generator;
    // Recording starts before the first render so that it holds the generator's sample 0.
    Mixer.StartRecording(1.0);
    Mixer.AddSource(std::make_shared<FSynthMixerSource>(Generator));
    // Blocks of uneven sizes: the recording must not depend on how the stream is cut.
    std::vector<float> Block(2 * 1000);
    // The buffer fits the largest block, 1000 frames. Together the blocks make 240 + 17 + 1000 + 3
    // = 1260 frames.
    for (const std::int32_t Frames : {240, 17, 1000, 3})
    {
        Mixer.Render(Block.data(), Frames);
    }
    const FRecordedAudio Recorded = Mixer.StopRecording();
    EXPECT_EQ(Recorded.NumChannels, 2);
    EXPECT_EQ(Recorded.SampleRate, 48000);
    ASSERT_EQ(Recorded.Samples.size(), 2u * 1260u);
    for (std::uint32_t Frame = 0; Frame < 1260; ++Frame)
    {
        ASSERT_EQ(Recorded.Samples[2 * Frame], NoiseSample(Frame)) << "left, frame " << Frame;
        ASSERT_EQ(Recorded.Samples[2 * Frame + 1], NoiseSample(Frame)) << "right, frame " << Frame;
    }
}

TEST(AudioMixer, RecordingHoldsOnlyTheBlocksBetweenStartAndStop)
{
    FAudioMixer Mixer(48000);
    // Stopping without a recording gives an empty result with zero channels.
    EXPECT_TRUE(Mixer.StopRecording().Samples.empty());
    EXPECT_EQ(Mixer.StopRecording().NumChannels, 0);
    FNoiseGenerator Generator;
    Mixer.AddSource(std::make_shared<FSynthMixerSource>(Generator));
    RenderBlocks(Mixer, 2);
    Mixer.StartRecording(0.1);
    EXPECT_TRUE(Mixer.IsRecording());
    RenderBlocks(Mixer, 3);
    const FRecordedAudio Recorded = Mixer.StopRecording();
    EXPECT_FALSE(Mixer.IsRecording());
    RenderBlocks(Mixer, 1);
    // The length follows the blocks rendered, 3 x 240 = 720 frames, not the 0.1 s passed to
    // StartRecording. The two earlier blocks used up samples 0 to 479, so the recording opens at
    // sample 480.
    ASSERT_EQ(Recorded.Samples.size(), 2u * 720u);
    EXPECT_EQ(Recorded.Samples[0], NoiseSample(480));
    EXPECT_EQ(Recorded.Samples.back(), NoiseSample(480 + 719));
}

TEST(AudioMixer, SourcesAddUpUnderVolumeAndMasterGain)
{
    FAudioMixer Mixer(48000);
    auto Loud = std::make_shared<FWaveMixerSource>(MakeConstantWave(48000, 16384), false, 0.0);
    auto Quiet = std::make_shared<FWaveMixerSource>(MakeConstantWave(48000, 8192), false, 0.0);
    // Set before the first render, the multiplier applies from the first frame without a ramp,
    // which the check of sample 0 depends on.
    Loud->SetVolumeMultiplier(0.5f);
    Mixer.AddSource(Loud);
    Mixer.AddSource(Quiet);
    Mixer.SetMasterGain(0.5f);
    Mixer.StartRecording(0.1);
    RenderBlocks(Mixer, 1);
    const FRecordedAudio Recorded = Mixer.StopRecording();
    // (0.5 x 0.5 + 0.25) x 0.5
    EXPECT_FLOAT_EQ(Recorded.Samples[0], 0.25f);
    EXPECT_FLOAT_EQ(Recorded.Samples[479], 0.25f);
}

TEST(AudioMixer, VolumeChangeRampsAcrossOneBlock)
{
    FAudioMixer Mixer(48000);
    auto Source = std::make_shared<FWaveMixerSource>(MakeConstantWave(48000, 16384), false, 0.0);
    Mixer.AddSource(Source);
    // One block is rendered at full volume first, so that the later change has a level to ramp
    // down from.
    RenderBlocks(Mixer, 1);
    Source->SetVolumeMultiplier(0.0f);
    Mixer.StartRecording(0.1);
    RenderBlocks(Mixer, 2);
    const FRecordedAudio Recorded = Mixer.StopRecording();
    EXPECT_FLOAT_EQ(Recorded.Samples[0], 0.5f);
    EXPECT_NEAR(Recorded.Samples[2 * 120], 0.25f, 1e-6f);
    // Frame 239, the last of the ramp, is still above zero; frame 240 opens the next block at
    // exactly zero.
    EXPECT_GT(Recorded.Samples[2 * 239], 0.0f);
    EXPECT_EQ(Recorded.Samples[2 * 240], 0.0f);
    EXPECT_FLOAT_EQ(Source->GetVolumeMultiplier(), 0.0f);
}

TEST(AudioMixer, FadeInFollowsTheSCurveAndReachesItsLevelInItsTime)
{
    FAudioMixer Mixer(48000);
    auto Source = std::make_shared<FWaveMixerSource>(MakeConstantWave(48000, 16384), true, 0.0);
    // A fade starts from the current level, so that is set to 0 first; a fade from 1 to 1 would be
    // flat.
    Source->SetFadeLevel(0.0f);
    Source->StartFade(1.0f, 0.1, EAudioFaderCurve::SCurve, false);
    Mixer.AddSource(Source);
    Mixer.StartRecording(0.2);
    RenderBlocks(Mixer, 30);
    const FRecordedAudio Recorded = Mixer.StopRecording();
    struct FCase
    {
        std::int32_t Frame;
        float Level;
    };
    // 0.1 s at 48 kHz is 4800 frames.
    const FCase Cases[] = {{0, 0.0f},           {1200, 0.14644661f}, {2400, 0.5f}, {3600, 0.85355339f},
                           {4799, 0.99999989f}, {4800, 1.0f},        {7199, 1.0f}};
    for (const FCase& Case : Cases)
    {
        EXPECT_NEAR(Recorded.Samples[2 * Case.Frame], 0.5f * Case.Level, 1e-6f) << "frame " << Case.Frame;
    }
    // The table's tolerance is too wide to tell frame 4799 from frame 4800, so the arrival at full
    // level is checked exactly here.
    EXPECT_EQ(Recorded.Samples[2 * 4800], 0.5f);
    EXPECT_EQ(Source->GetFadeLevel(), 1.0f);
    // The last argument of StartFade was false, so the source keeps playing after the fade.
    EXPECT_FALSE(Source->IsFinished());
}

TEST(AudioMixer, StoppingFadeEndsTheSourceWhenItIsDone)
{
    FAudioMixer Mixer(48000);
    auto Source = std::make_shared<FWaveMixerSource>(MakeConstantWave(48000, 16384), true, 0.0);
    Mixer.AddSource(Source);
    RenderBlocks(Mixer, 1);
    Source->StartFade(0.0f, 0.65, EAudioFaderCurve::SCurve, true);
    // 0.65 s = 31200 frames = 130 blocks.
    RenderBlocks(Mixer, 129);
    // With 240 of the 31200 frames left the S-curve level is about 0.00015: tiny, but not yet
    // zero.
    EXPECT_FALSE(Source->IsFinished());
    EXPECT_GT(Source->GetFadeLevel(), 0.0f);
    RenderBlocks(Mixer, 1);
    EXPECT_TRUE(Source->IsFinished());
    // The render that completes the fade also drops the source from the mixer.
    EXPECT_EQ(Mixer.GetNumSources(), 0u);
}

TEST(AudioMixer, StopRequestAndWaveEndFinishTheSource)
{
    FAudioMixer Mixer(48000);
    // 300 frames outlast the first block by 60, so this wave ends partway through the second.
    auto Short = std::make_shared<FWaveMixerSource>(MakeConstantWave(300, 16384), false, 0.0);
    auto Stopped = std::make_shared<FWaveMixerSource>(MakeConstantWave(48000, 16384), true, 0.0);
    Mixer.AddSource(Short);
    Mixer.AddSource(Stopped);
    RenderBlocks(Mixer, 1);
    EXPECT_FALSE(Short->IsFinished());
    Stopped->RequestStop();
    Mixer.StartRecording(0.1);
    RenderBlocks(Mixer, 1);
    const FRecordedAudio Recorded = Mixer.StopRecording();
    EXPECT_TRUE(Short->IsFinished());
    EXPECT_TRUE(Stopped->IsFinished());
    // Frame 59 is the short wave's last. It reads 0.5 rather than 1.0 because the stopped source
    // adds nothing to this block; frame 60 onward is silence.
    EXPECT_FLOAT_EQ(Recorded.Samples[2 * 59], 0.5f);
    EXPECT_EQ(Recorded.Samples[2 * 60], 0.0f);
    EXPECT_EQ(Mixer.GetNumSources(), 0u);
}

TEST(AudioMixer, PlaybackReportsRiseInOrderAndWrapWhenLooping)
{
    FAudioMixer Mixer(48000);
    // 1 s of wave, started 0.9 s in: the twentieth 5 ms block ends on the wrap.
    auto Source = std::make_shared<FWaveMixerSource>(MakeConstantWave(48000, 100), true, 0.9);
    Mixer.AddSource(Source);
    RenderBlocks(Mixer, 25);
    // Each block leaves one report, and taking them empties the queue, so the second call below
    // returns nothing.
    const std::vector<float> Reports = Source->TakePlaybackReports();
    ASSERT_EQ(Reports.size(), 25u);
    for (std::size_t Index = 0; Index < Reports.size(); ++Index)
    {
        const double Expected = static_cast<double>((43200 + 240 * (Index + 1)) % 48000) / 48000.0;
        EXPECT_NEAR(Reports[Index], Expected, 1e-5) << "report " << Index;
    }
    EXPECT_TRUE(Source->TakePlaybackReports().empty());
    // 25 blocks from frame 43200 reach 49200, which wraps to frame 1200, or 0.025 s.
    EXPECT_NEAR(Source->GetPlaybackSeconds(), 0.025, 1e-9);
}

TEST(AudioMixer, WaveAtAnotherRateIsResampledToTheDeviceRate)
{
    FAudioMixer Mixer(48000);
    auto Wave = std::make_shared<FWaveData>();
    Wave->NumChannels = 1;
    Wave->SampleRate = 24000;
    // At half the device rate each sample spans two output frames, with a midpoint interpolated
    // between neighbours: 0 and 0.5 give 0.25. The wave does not loop, so frame 7 lies halfway
    // between the last sample, -0.5, and silence, and frame 8 is zero.
    Wave->Pcm = {0, 16384, 0, -16384};
    Mixer.AddSource(std::make_shared<FWaveMixerSource>(Wave, false, 0.0));
    Mixer.StartRecording(0.1);
    std::vector<float> Block(2 * 16);
    Mixer.Render(Block.data(), 16);
    const FRecordedAudio Recorded = Mixer.StopRecording();
    const float Expected[] = {0.0f, 0.25f, 0.5f, 0.25f, 0.0f, -0.25f, -0.5f, -0.25f, 0.0f};
    for (std::size_t Frame = 0; Frame < std::size(Expected); ++Frame)
    {
        EXPECT_FLOAT_EQ(Recorded.Samples[2 * Frame], Expected[Frame]) << "frame " << Frame;
    }
}
