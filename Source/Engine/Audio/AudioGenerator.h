// What a procedural sound implements: it learns the device rate once, then fills buffers on the audio thread.
#pragma once

#include <cstdint>

class IAudioGenerator
{
public:
    virtual ~IAudioGenerator() = default;

    // Game thread, before the first Generate: the device's sample rate (Hz). False refuses to play.
    virtual bool Init(std::int32_t SampleRate) = 0;
    // Audio thread: fills NumSamples samples (frames x channels, interleaved) and returns how many it wrote; the
    // rest of the buffer is taken as silence.
    virtual std::int32_t Generate(float* OutAudio, std::int32_t NumSamples) = 0;
    // 1 (mono, heard on both sides) or 2 (interleaved stereo).
    virtual std::int32_t GetNumChannels() const { return 1; }
};
