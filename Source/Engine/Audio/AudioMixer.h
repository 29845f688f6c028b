// The mix of every playing sound into one interleaved stereo stream at the device rate, and the recording of that
// master mix. Render runs on the audio thread; the other calls come from the game thread.
#pragma once

#include "Engine/Audio/MixerSource.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// A finished master-mix recording.
struct FRecordedAudio
{
    std::vector<float> Samples;   // frames x channels, interleaved, nominal -1..1 (not clipped)
    std::int32_t NumChannels = 0; // 2 for the master mix
    std::int32_t SampleRate = 0;  // Hz
};

class FAudioMixer
{
public:
    static constexpr std::int32_t NumChannels = 2;

    explicit FAudioMixer(std::int32_t SampleRate = 48000);

    std::int32_t GetSampleRate() const { return SampleRate; }

    // The source plays from the next block on, until it finishes or is removed.
    void AddSource(std::shared_ptr<FMixerSource> Source);
    // Waits for a block being rendered to end, so once this returns the source is never called again.
    void RemoveSource(const FMixerSource* Source);
    std::size_t GetNumSources() const;

    // The gain of the whole mix (the application's focus rule), applied after the sources are summed.
    void SetMasterGain(float Gain);
    float GetMasterGain() const { return MasterGain.load(std::memory_order_relaxed); }

    // Starts a new recording with the next block, dropping one that is running; ExpectedSeconds only sizes the
    // buffer. Stopping returns what was recorded (empty with no channels when nothing was recording).
    void StartRecording(double ExpectedSeconds);
    FRecordedAudio StopRecording();
    bool IsRecording() const;

    // Audio thread: renders Frames stereo frames into Out (overwriting it). Finished sources leave the mix.
    void Render(float* Out, std::int32_t Frames);
    // Frames rendered since construction.
    std::uint64_t GetRenderedFrames() const { return RenderedFrames.load(std::memory_order_relaxed); }

private:
    const std::int32_t SampleRate;

    // Held for a whole block by Render, and by every change of the source list or the recording.
    mutable std::mutex Mutex;
    std::vector<std::shared_ptr<FMixerSource>> Sources;
    bool bRecording = false;
    std::vector<float> Recording;

    std::atomic<float> MasterGain{1.0f};
    std::atomic<std::uint64_t> RenderedFrames{0};
};
