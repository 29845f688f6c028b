// The mixer's player of a procedural sound: asks the generator for each block on the audio thread. A synth never
// ends by itself; it plays until it is stopped.
#pragma once

#include "Engine/Audio/AudioGenerator.h"
#include "Engine/Audio/MixerSource.h"

#include <vector>

class FSynthMixerSource : public FMixerSource
{
public:
    // The generator must stay alive until the source has been removed from its mixer.
    explicit FSynthMixerSource(IAudioGenerator& Generator);

protected:
    std::int32_t Produce(float* Out, std::int32_t Frames, std::int32_t SampleRate) override;

private:
    IAudioGenerator& Generator;
    std::int32_t NumChannels = 1; // 1 or 2, read once at construction
    std::vector<float> Buffer;    // the generator's samples; audio thread only
};
