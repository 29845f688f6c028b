/*
 * Sums the active sources into a stereo block, then applies the master gain and appends the result
 * to a running recording. One mutex covers the source list and the recording for nearly all of
 * Render, so game-thread changes to them fall between blocks. The master gain and the frame
 * counter are atomics and need no such wait.
 */
#include "Engine/Audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

FAudioMixer::FAudioMixer(std::int32_t InSampleRate) : SampleRate(InSampleRate > 0 ? InSampleRate : 48000) {}

void FAudioMixer::AddSource(std::shared_ptr<FMixerSource> Source)
{
    // Render dereferences each entry without a check, so a null source must not enter the list.
    if (!Source)
    {
        return;
    }
    const std::lock_guard Lock(Mutex);
    Sources.push_back(std::move(Source));
}

void FAudioMixer::RemoveSource(const FMixerSource* Source)
{
    const std::lock_guard Lock(Mutex);
    // Matches by address; a source that Render already dropped is simply not found.
    std::erase_if(Sources, [Source](const std::shared_ptr<FMixerSource>& Entry) { return Entry.get() == Source; });
}

std::size_t FAudioMixer::GetNumSources() const
{
    const std::lock_guard Lock(Mutex);
    return Sources.size();
}

void FAudioMixer::SetMasterGain(float Gain)
{
    // Negative or non-finite gains become 0, which silences the mix.
    MasterGain.store(std::isfinite(Gain) ? std::fmax(Gain, 0.0f) : 0.0f, std::memory_order_relaxed);
}

void FAudioMixer::StartRecording(double ExpectedSeconds)
{
    const std::lock_guard Lock(Mutex);
    Recording.clear();
    // Bounds the reservation to ten minutes: at 48000 Hz, 10 s reserves 960000 floats. A longer
    // recording still works, but the buffer then has to grow inside Render.
    const double Seconds = std::isfinite(ExpectedSeconds) ? std::clamp(ExpectedSeconds, 0.0, 600.0) : 0.0;
    Recording.reserve(static_cast<std::size_t>(Seconds * SampleRate) * NumChannels);
    bRecording = true;
}

FRecordedAudio FAudioMixer::StopRecording()
{
    const std::lock_guard Lock(Mutex);
    FRecordedAudio Result;
    if (!bRecording)
    {
        return Result;
    }
    bRecording = false;
    // Swapping hands over the buffer without copying it while the lock holds up the audio thread,
    // and leaves Recording empty.
    Result.Samples.swap(Recording);
    Result.NumChannels = NumChannels;
    Result.SampleRate = SampleRate;
    return Result;
}

bool FAudioMixer::IsRecording() const
{
    const std::lock_guard Lock(Mutex);
    return bRecording;
}

void FAudioMixer::Render(float* Out, std::int32_t Frames)
{
    if (Frames <= 0)
    {
        return;
    }
    const std::size_t Samples = static_cast<std::size_t>(Frames) * NumChannels;
    // Sources mix into the block, so it must start as silence; with no sources it stays silent.
    std::fill(Out, Out + Samples, 0.0f);
    const std::lock_guard Lock(Mutex);
    for (const std::shared_ptr<FMixerSource>& Source : Sources)
    {
        Source->MixInto(Out, Frames, SampleRate);
    }
    // Only the mixer's reference goes; a component that still holds the source can see that it
    // finished.
    std::erase_if(Sources, [](const std::shared_ptr<FMixerSource>& Entry) { return Entry->IsFinished(); });
    const float Gain = MasterGain.load(std::memory_order_relaxed);
    if (Gain != 1.0f)
    {
        for (std::size_t Index = 0; Index < Samples; ++Index)
        {
            Out[Index] *= Gain;
        }
    }
    // Taken after the gain, so a recording contains the unfocused volume as well.
    if (bRecording)
    {
        Recording.insert(Recording.end(), Out, Out + Samples);
    }
    RenderedFrames.fetch_add(static_cast<std::uint64_t>(Frames), std::memory_order_relaxed);
}
