// The mixer's player of a sound wave: reads the wave's frames from a start time, resampled to the device rate,
// wrapping at the end when the wave loops, and reports its playback position after every block.
#pragma once

#include "Engine/Audio/MixerSource.h"
#include "Engine/Audio/WaveFile.h"

#include <memory>
#include <vector>

class FWaveMixerSource : public FMixerSource
{
public:
    // StartSeconds is clamped into the wave.
    FWaveMixerSource(std::shared_ptr<const FWaveData> Wave, bool bLooping, double StartSeconds);

    // The position reached so far as a fraction of the wave (0 at its start, below 1), one entry per block played
    // since the last call, oldest first. Game thread. At most MaxPendingReports are kept; older ones are dropped.
    std::vector<float> TakePlaybackReports();
    static constexpr std::size_t MaxPendingReports = 4096;

    // s into the wave at the end of the last block.
    double GetPlaybackSeconds() const { return PlaybackSeconds.load(std::memory_order_relaxed); }

protected:
    std::int32_t Produce(float* Out, std::int32_t Frames, std::int32_t SampleRate) override;
    void OnBlockPlayed(std::int32_t Frames) override;

private:
    float SampleAt(std::int64_t Frame, std::int32_t Channel) const;

    std::shared_ptr<const FWaveData> Wave;
    bool bLooping = false;
    double Position = 0.0; // frames of the wave; audio thread only

    std::atomic<double> PlaybackSeconds{0.0};
    std::mutex ReportMutex; // guards Reports
    std::vector<float> Reports;
};
