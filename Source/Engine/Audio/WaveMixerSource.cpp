/*
 * Plays a shared wave as stereo float frames at whatever rate the caller asks for. The constructor
 * sets the start position, counted in wave frames; Produce moves it on with every frame it writes,
 * reading through SampleAt. OnBlockPlayed then turns the position reached into seconds and a
 * queued fraction, which TakePlaybackReports hands over under the mutex. A null or empty wave
 * produces and reports nothing.
 */
#include "Engine/Audio/WaveMixerSource.h"

#include <algorithm>
#include <cmath>

FWaveMixerSource::FWaveMixerSource(std::shared_ptr<const FWaveData> InWave, bool bInLooping, double StartSeconds)
    : Wave(std::move(InWave)), bLooping(bInLooping)
{
    const std::int64_t Frames = Wave ? Wave->GetNumFrames() : 0;
    if (Frames > 0 && std::isfinite(StartSeconds) && StartSeconds > 0.0)
    {
        // A start past the end lands exactly on the end: a looping wave then wraps to frame 0, any
        // other produces no frames.
        Position = std::min(StartSeconds * Wave->SampleRate, static_cast<double>(Frames));
    }
    PlaybackSeconds.store(Frames > 0 ? Position / Wave->SampleRate : 0.0, std::memory_order_relaxed);
}

float FWaveMixerSource::SampleAt(std::int64_t Frame, std::int32_t Channel) const
{
    const std::int64_t Frames = Wave->GetNumFrames();
    if (Frame >= Frames)
    {
        if (!bLooping)
        {
            return 0.0f;
        }
        Frame %= Frames;
    }
    // A mono wave feeds both outputs; with more than two channels, just the first two are heard,
    // as Produce asks for 0 and 1.
    const std::int32_t Source = std::min(Channel, Wave->NumChannels - 1);
    return static_cast<float>(Wave->Pcm[static_cast<std::size_t>(Frame * Wave->NumChannels + Source)]) / 32768.0f;
}

std::int32_t FWaveMixerSource::Produce(float* Out, std::int32_t Frames, std::int32_t SampleRate)
{
    const std::int64_t WaveFrames = Wave ? Wave->GetNumFrames() : 0;
    if (WaveFrames == 0)
    {
        return 0;
    }
    // Wave frames per output frame: a 22050 Hz wave on a 44100 Hz device gives 0.5, so every
    // second output frame falls halfway between two wave frames.
    const double Step = static_cast<double>(Wave->SampleRate) / SampleRate;
    const bool bSameRate = Wave->SampleRate == SampleRate;
    std::int32_t Frame = 0;
    for (; Frame < Frames; ++Frame)
    {
        if (Position >= static_cast<double>(WaveFrames))
        {
            if (!bLooping)
            {
                break;
            }
            Position -= static_cast<double>(WaveFrames);
        }
        const auto Index = static_cast<std::int64_t>(Position);
        for (std::int32_t Channel = 0; Channel < 2; ++Channel)
        {
            float Value = SampleAt(Index, Channel);
            if (!bSameRate)
            {
                const auto Fraction = static_cast<float>(Position - static_cast<double>(Index));
                // At the last frame the neighbour is frame 0 when looping, else silence.
                Value += (SampleAt(Index + 1, Channel) - Value) * Fraction;
            }
            Out[2 * Frame + Channel] = Value;
        }
        Position += Step;
    }
    if (bLooping && Position >= static_cast<double>(WaveFrames))
    {
        Position -= static_cast<double>(WaveFrames);
    }
    return Frame;
}

void FWaveMixerSource::OnBlockPlayed(std::int32_t Frames)
{
    const std::int64_t WaveFrames = Wave ? Wave->GetNumFrames() : 0;
    if (WaveFrames == 0)
    {
        return;
    }
    // A resampling step can overshoot the end by part of a frame.
    const double Clamped = std::min(Position, static_cast<double>(WaveFrames));
    PlaybackSeconds.store(Clamped / Wave->SampleRate, std::memory_order_relaxed);
    const std::lock_guard Lock(ReportMutex);
    if (Reports.size() >= MaxPendingReports)
    {
        Reports.erase(Reports.begin());
    }
    Reports.push_back(static_cast<float>(Clamped / static_cast<double>(WaveFrames)));
}

std::vector<float> FWaveMixerSource::TakePlaybackReports()
{
    const std::lock_guard Lock(ReportMutex);
    std::vector<float> Taken;
    Taken.swap(Reports);
    return Taken;
}
