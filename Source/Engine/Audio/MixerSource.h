// One sound that the mixer plays: its frames come from a subclass, its gain is the volume multiplier times the fade
// level, and the game thread controls it through calls that the mixer picks up at the start of its next block.
#pragma once

#include "Engine/Audio/AudioFader.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

class FMixerSource
{
public:
    FMixerSource() = default;
    virtual ~FMixerSource() = default;
    FMixerSource(const FMixerSource&) = delete;
    FMixerSource& operator=(const FMixerSource&) = delete;

    // Control, from any thread. A new volume is reached by a straight ramp over the next block, which keeps a step
    // from clicking; the first block a source plays starts at the volume it was given.
    void SetVolumeMultiplier(float Volume);
    float GetVolumeMultiplier() const;
    // Sets the fade level at once (before the first block: the level playback starts at).
    void SetFadeLevel(float Level);
    // Fades from the current level to Level over Seconds on Curve; with bStopAtEnd the sound ends when the fade
    // does.
    void StartFade(float Level, double Seconds, EAudioFaderCurve Curve, bool bStopAtEnd);
    // Ends the sound before the next block.
    void RequestStop();

    // True once the sound has ended (its frames ran out, a stopping fade ended, or a stop was requested and seen).
    bool IsFinished() const { return bFinished.load(std::memory_order_acquire); }
    // The fade level at the end of the last block.
    float GetFadeLevel() const { return ObservedFadeLevel.load(std::memory_order_relaxed); }

    // Audio thread: adds Frames stereo frames of this sound, at its gain, into Mix. Does nothing once finished.
    void MixInto(float* Mix, std::int32_t Frames, std::int32_t SampleRate);

protected:
    // Audio thread: writes up to Frames stereo frames (interleaved) into Out and returns how many it wrote; fewer
    // than Frames means the sound has no more.
    virtual std::int32_t Produce(float* Out, std::int32_t Frames, std::int32_t SampleRate) = 0;
    // Audio thread: called after every block that played, with the frames it produced.
    virtual void OnBlockPlayed(std::int32_t Frames) {}

private:
    struct FPendingFade
    {
        float Level = 1.0f;
        double Seconds = 0.0;
        EAudioFaderCurve Curve = EAudioFaderCurve::Linear;
        bool bStopAtEnd = false;
    };

    // Guards the control fields below it; held only to copy them at the start of a block.
    mutable std::mutex ControlMutex;
    float VolumeMultiplier = 1.0f;           // 0..n, as set by the game
    std::optional<float> PendingFadeLevel;   // jump the fade level at the next block
    std::optional<FPendingFade> PendingFade; // start a fade at the next block
    bool bStopRequested = false;

    // Audio thread only.
    FAudioFader Fader;
    float AppliedVolume = 1.0f; // the volume the last block ended at
    bool bStarted = false;      // a block has played
    bool bStopAtFadeEnd = false;
    std::vector<float> Scratch; // Produce's output, stereo interleaved

    std::atomic<bool> bFinished{false};
    std::atomic<float> ObservedFadeLevel{1.0f};
};
