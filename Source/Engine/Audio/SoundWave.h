// A sound asset made of recorded samples: the wave data of a WAV file, its loop flag and its length.
#pragma once

#include "Engine/Audio/SoundBase.h"
#include "Engine/Audio/WaveFile.h"

#include <memory>

class USoundWave : public USoundBase
{
    DROVANE_CLASS(USoundWave, USoundBase)
public:
    USoundWave() = default;

    // Takes the samples; the loop flag and duration follow from them.
    void SetWaveData(std::shared_ptr<const FWaveData> Data);
    const std::shared_ptr<const FWaveData>& GetWaveData() const { return WaveData; }

    float GetDuration() const override { return Duration; }
    bool IsLooping() const override { return bLooping; }
    std::shared_ptr<FMixerSource> CreateMixerSource(double StartSeconds) const override;

    // Playback wraps at the end instead of ending.
    bool bLooping = false;

private:
    std::shared_ptr<const FWaveData> WaveData;
    float Duration = 0.0f; // s
};
