/*
 * Keeps a wave asset's loop flag and length in step with its samples, and gives each playback its
 * own mixer source over the shared samples.
 */
#include "Engine/Audio/SoundWave.h"

#include "Engine/Audio/WaveMixerSource.h"

void USoundWave::SetWaveData(std::shared_ptr<const FWaveData> Data)
{
    WaveData = std::move(Data);
    bLooping = WaveData != nullptr && WaveData->bLooping;
    Duration = WaveData != nullptr ? static_cast<float>(WaveData->GetDuration()) : 0.0f;
}

std::shared_ptr<FMixerSource> USoundWave::CreateMixerSource(double StartSeconds) const
{
    if (WaveData == nullptr || WaveData->GetNumFrames() == 0)
    {
        return nullptr;
    }
    // The asset's own loop flag is passed, so changing it after SetWaveData affects sources made
    // later.
    return std::make_shared<FWaveMixerSource>(WaveData, bLooping, StartSeconds);
}
