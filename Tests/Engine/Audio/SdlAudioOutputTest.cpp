#include "Engine/Audio/SdlAudioOutput.h"

#include "Engine/Audio/AudioDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

TEST(SdlAudioOutput, DummyDriverPacesTheMixerThroughTheQueue)
{
    // SDL's dummy driver plays nothing but consumes the queue at the device rate, like a sound card.
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    FAudioDevice Device(std::make_unique<FSdlAudioOutput>());
    EXPECT_FALSE(Device.IsNullOutput());
    const auto Start = std::chrono::steady_clock::now();
    ASSERT_TRUE(Device.Start());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const double Elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    const double Rendered = static_cast<double>(Device.GetMixer().GetRenderedFrames()) / 48000.0;
    Device.Stop();
    ::unsetenv("SDL_AUDIODRIVER");
    EXPECT_GT(Rendered, 0.3 * Elapsed);
    // Ahead by at most the queued latency, the device's own buffer and one block.
    EXPECT_LT(Rendered, Elapsed + FSdlAudioOutput::QueuedSeconds + 0.05);
}
