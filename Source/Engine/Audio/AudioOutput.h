// Where the mixer's blocks go: a sound card, or nowhere at the same pace. Write blocks until the output can take
// the block, so the thread that writes is paced in real time by the output.
#pragma once

#include <cstdint>

class IAudioOutput
{
public:
    virtual ~IAudioOutput() = default;

    // Prepares the output for interleaved float frames of the given layout; false when it cannot play them.
    virtual bool Open(std::int32_t SampleRate, std::int32_t NumChannels) = 0;
    // Takes Frames frames; returns when the output has room for the next block.
    virtual void Write(const float* Interleaved, std::int32_t Frames) = 0;
    virtual void Close() = 0;
    // True for an output that plays nothing.
    virtual bool IsNull() const = 0;
};
