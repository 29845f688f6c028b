// The sound card through SDL2's queued audio: blocks are queued as 32-bit floats and the writer waits while more
// than a few blocks are waiting to be played. A device that is lost goes on at the null output's pace.
#pragma once

#include "Engine/Audio/AudioOutput.h"
#include "Engine/Audio/NullAudioOutput.h"

#include <cstdint>

class FSdlAudioOutput : public IAudioOutput
{
public:
    ~FSdlAudioOutput() override;

    bool Open(std::int32_t SampleRate, std::int32_t NumChannels) override;
    void Write(const float* Interleaved, std::int32_t Frames) override;
    void Close() override;
    bool IsNull() const override { return false; }

    // Latency the writer keeps queued ahead of the card (s).
    static constexpr double QueuedSeconds = 0.04;

private:
    std::uint32_t Device = 0; // SDL_AudioDeviceID; 0 when closed
    std::int32_t SampleRate = 48000;
    std::int32_t NumChannels = 2;
    bool bSubsystemStarted = false;
    FNullAudioOutput Fallback; // paces the writer once the device is gone
};
