// The audio device: the mixer, its output and the audio thread that renders block after block into the output,
// plus the game-thread side (per-frame delivery of playback events, focus volume, master-mix recording). One main
// device serves the process; tests may make their own and render them by hand.
#pragma once

#include "Engine/Audio/AudioMixer.h"
#include "Engine/Audio/AudioOutput.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

class UWorld;

class FAudioDevice
{
public:
    // Something that needs the game thread once per frame (playback events, sounds that end themselves).
    class IClient
    {
    public:
        virtual ~IClient() = default;
        virtual void UpdateOnGameThread() = 0;
    };

    static constexpr std::int32_t DefaultSampleRate = 48000;
    // 5 ms at 48 kHz.
    static constexpr std::int32_t DefaultBlockFrames = 240;

    explicit FAudioDevice(std::unique_ptr<IAudioOutput> Output, std::int32_t SampleRate = DefaultSampleRate,
                          std::int32_t BlockFrames = DefaultBlockFrames);
    ~FAudioDevice();
    FAudioDevice(const FAudioDevice&) = delete;
    FAudioDevice& operator=(const FAudioDevice&) = delete;

    // Opens the output and starts the audio thread; false when the output cannot be opened. A device that is never
    // started renders only when its owner calls the mixer's Render.
    [[nodiscard]] bool Start();
    // Ends the audio thread and closes the output.
    void Stop();
    bool IsRunning() const { return Thread.joinable(); }

    FAudioMixer& GetMixer() { return Mixer; }
    std::int32_t GetSampleRate() const { return Mixer.GetSampleRate(); }
    std::int32_t GetBlockFrames() const { return BlockFrames; }
    // True when nothing is heard (the null output); the mixer runs all the same.
    bool IsNullOutput() const { return Output == nullptr || Output->IsNull(); }

    // Recording of the master mix (game thread).
    void StartRecording(double ExpectedSeconds) { Mixer.StartRecording(ExpectedSeconds); }
    FRecordedAudio StopRecording() { return Mixer.StopRecording(); }
    bool IsRecording() const { return Mixer.IsRecording(); }

    // While the application has no focus the whole mix plays at this multiplier (0..1). Default 1.
    void SetUnfocusedVolumeMultiplier(float Multiplier);
    float GetUnfocusedVolumeMultiplier() const { return UnfocusedVolume; }
    void SetApplicationHasFocus(bool bHasFocus);

    // Game thread, once per frame: runs every client's update.
    void Update();
    void AddClient(IClient* Client);
    void RemoveClient(IClient* Client);

    // The process's device, or nullptr before start-up. Its sounds reach the sound card through SDL unless
    // bNullOutput, -NoSound is on the command line or no card opens; then the null output paces the mixer.
    static FAudioDevice* GetMainDevice();
    [[nodiscard]] static bool StartupMainDevice(bool bNullOutput);
    static void ShutdownMainDevice();
    // Makes Device (owned by the caller, may be nullptr) the main device in place of any started one (tests).
    static void SetMainDevice(FAudioDevice* Device);
    // The mixer device that plays a world's sounds: the main device for any world, nullptr without a world or
    // before start-up. Every device here is a mixer (the null one too), so its master mix can be recorded.
    static FAudioDevice* GetAudioMixerDevice(const UWorld* World);
    // Whether sounds can play in World at all: it exists and a main device runs. Answers the engine-uses-sound and
    // world-allows-audio questions together.
    static bool AllowsAudioPlayback(const UWorld* World);
    // True while Device has not been destroyed; sounds check it before they let go of a device they played on.
    static bool IsAlive(const FAudioDevice* Device);

private:
    void RunAudioThread();
    void ApplyMasterGain();

    FAudioMixer Mixer;
    std::unique_ptr<IAudioOutput> Output;
    const std::int32_t BlockFrames;
    std::thread Thread;
    std::atomic<bool> bStopping{false};

    // Game thread only.
    std::vector<IClient*> Clients;
    float UnfocusedVolume = 1.0f;
    bool bHasFocus = true;
};
