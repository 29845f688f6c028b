/*
 * Paces the writer by the steady clock: each block is due at the origin plus the length of all
 * frames written since, and Write sleeps until then.
 */
#include "Engine/Audio/NullAudioOutput.h"

#include <thread>

bool FNullAudioOutput::Open(std::int32_t InSampleRate, std::int32_t NumChannels)
{
    if (InSampleRate <= 0 || NumChannels <= 0)
    {
        return false;
    }
    SampleRate = InSampleRate;
    bStarted = false;
    FramesWritten = 0;
    return true;
}

void FNullAudioOutput::Write(const float* Interleaved, std::int32_t Frames)
{
    using FClock = std::chrono::steady_clock;
    const FClock::time_point Now = FClock::now();
    if (!bStarted)
    {
        Origin = Now;
        FramesWritten = 0;
        bStarted = true;
    }
    // Due times come from the running total, so late wake-ups do not add up: at 48000 Hz, blocks
    // of 480 frames are due at 10, 20 and 30 ms.
    FramesWritten += Frames;
    const auto Due = Origin + std::chrono::duration_cast<FClock::duration>(
                                  std::chrono::duration<double>(static_cast<double>(FramesWritten) / SampleRate));
    if (Now - Due > std::chrono::duration<double>(MaxLagSeconds))
    {
        Origin = Now;
        FramesWritten = 0;
        return;
    }
    // The block just written is "playing" until Due; the next one may be made then.
    std::this_thread::sleep_until(Due);
}
