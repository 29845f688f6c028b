/*
 * Feeds a sound card through SDL's audio queue. Open starts the subsystem and a device, and Write
 * holds the caller back until the queue is short enough to take another block. If the device stops
 * or refuses a block, the null output takes over the pacing. Close undoes whatever part of Open
 * succeeded, so Open, its failure path and the destructor all use it.
 */
#include "Engine/Audio/SdlAudioOutput.h"

#include <SDL.h>

#include <chrono>
#include <thread>

FSdlAudioOutput::~FSdlAudioOutput()
{
    Close();
}

bool FSdlAudioOutput::Open(std::int32_t InSampleRate, std::int32_t InNumChannels)
{
    Close();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    {
        return false;
    }
    bSubsystemStarted = true;
    SDL_AudioSpec Want{};
    Want.freq = InSampleRate;
    Want.format = AUDIO_F32SYS;
    Want.channels = static_cast<Uint8>(InNumChannels);
    Want.samples = 512;
    // Without a callback SDL takes samples through SDL_QueueAudio.
    Want.callback = nullptr;
    SDL_AudioSpec Have{};
    // No changes allowed: SDL converts to what the card wants, so the mixer keeps its own rate and layout.
    Device = SDL_OpenAudioDevice(nullptr, 0, &Want, &Have, 0);
    if (Device == 0)
    {
        Close();
        return false;
    }
    SampleRate = InSampleRate;
    NumChannels = InNumChannels;
    Fallback.Open(SampleRate, NumChannels);
    // SDL opens a device paused; nothing would play or drain from the queue without this.
    SDL_PauseAudioDevice(Device, 0);
    return true;
}

void FSdlAudioOutput::Write(const float* Interleaved, std::int32_t Frames)
{
    if (Device == 0 || SDL_GetAudioDeviceStatus(Device) == SDL_AUDIO_STOPPED)
    {
        Fallback.Write(Interleaved, Frames);
        return;
    }
    const auto Bytes = static_cast<Uint32>(Frames * NumChannels * sizeof(float));
    // At 48000 Hz stereo, 0.04 s is 1920 frames, or 15360 bytes.
    const auto Limit = static_cast<Uint32>(QueuedSeconds * SampleRate * NumChannels * sizeof(float));
    while (SDL_GetQueuedAudioSize(Device) > Limit)
    {
        // A stopped device no longer drains its queue, so the wait might never end without this
        // check.
        if (SDL_GetAudioDeviceStatus(Device) == SDL_AUDIO_STOPPED)
        {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (SDL_QueueAudio(Device, Interleaved, Bytes) != 0)
    {
        Fallback.Write(Interleaved, Frames);
    }
}

void FSdlAudioOutput::Close()
{
    // The device closes before its subsystem, and the cleared fields make a repeated Close do
    // nothing.
    if (Device != 0)
    {
        SDL_CloseAudioDevice(Device);
        Device = 0;
    }
    if (bSubsystemStarted)
    {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        bSubsystemStarted = false;
    }
}
