// The output of a machine without sound (headless runs, -NoSound): takes each block when it would have been played,
// so the mixer runs at the device rate in real time and recordings hold real-time audio.
#pragma once

#include "Engine/Audio/AudioOutput.h"

#include <chrono>

class FNullAudioOutput : public IAudioOutput
{
public:
    bool Open(std::int32_t SampleRate, std::int32_t NumChannels) override;
    void Write(const float* Interleaved, std::int32_t Frames) override;
    void Close() override {}
    bool IsNull() const override { return true; }

    // A stall longer than this (s) is not made up by rendering faster: the clock restarts instead.
    static constexpr double MaxLagSeconds = 0.1;

private:
    std::int32_t SampleRate = 48000;
    std::chrono::steady_clock::time_point Origin; // when frame 0 was due
    std::int64_t FramesWritten = 0;
    bool bStarted = false;
};
