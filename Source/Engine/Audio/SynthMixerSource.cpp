/*
 * Adapts a generator's mono or stereo samples to the mixer's stereo blocks, filling what the
 * generator leaves out with silence.
 */
#include "Engine/Audio/SynthMixerSource.h"

#include <algorithm>
#include <cmath>

// A channel count other than 2 is treated as mono.
FSynthMixerSource::FSynthMixerSource(IAudioGenerator& InGenerator)
    : Generator(InGenerator), NumChannels(InGenerator.GetNumChannels() == 2 ? 2 : 1)
{
}

std::int32_t FSynthMixerSource::Produce(float* Out, std::int32_t Frames, std::int32_t SampleRate)
{
    const std::int32_t Samples = Frames * NumChannels;
    Buffer.assign(static_cast<std::size_t>(Samples), 0.0f);
    // The clamp keeps a wrong count from the generator within the buffer.
    const std::int32_t Written = std::clamp(Generator.Generate(Buffer.data(), Samples), 0, Samples);
    std::fill(Buffer.begin() + Written, Buffer.end(), 0.0f);
    for (std::int32_t Frame = 0; Frame < Frames; ++Frame)
    {
        const float Left = Buffer[static_cast<std::size_t>(Frame * NumChannels)];
        // For mono the added term is 0, so both sides read the same sample: frame 3 reads index 3
        // twice, while stereo reads 6 and 7.
        const float Right = Buffer[static_cast<std::size_t>(Frame * NumChannels + NumChannels - 1)];
        // A generator's NaN must not poison the whole mix.
        Out[2 * Frame] = std::isfinite(Left) ? Left : 0.0f;
        Out[2 * Frame + 1] = std::isfinite(Right) ? Right : 0.0f;
    }
    // A full count each time keeps MixInto from taking a short block as the end of the sound.
    return Frames;
}
