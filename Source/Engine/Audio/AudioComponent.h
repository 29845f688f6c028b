// A playing instance of a sound, heard the same on both sides (2D): its volume multiplier, fades on the fader
// curves, stop, restart at a time, and the playback-percent and finished events, delivered on the game thread by
// the audio device's per-frame update. Components made by CreateSound2D to persist belong to no world and so
// outlive level travel.
#pragma once

#include "Engine/Audio/AudioDevice.h"
#include "Engine/Audio/AudioFader.h"
#include "Engine/Framework/SceneComponent.h"
#include "Engine/Object/MulticastDelegate.h"

#include <memory>

class FMixerSource;
class FWaveMixerSource;
class IAudioGenerator;
class USoundBase;
class USoundWave;

class UAudioComponent : public USceneComponent, public FAudioDevice::IClient
{
    DROVANE_CLASS(UAudioComponent, USceneComponent)
public:
    UAudioComponent();
    ~UAudioComponent() override;

    // A component of the world of WorldContext (or of no world when bPersistAcrossLevelTransition) that plays
    // Sound from StartTime at once. PitchMultiplier other than 1 is not supported and plays at 1. With
    // bAutoDestroy the component destroys itself when the sound ends or is stopped. Nullptr without a sound, without
    // the main audio device, or when the sound has nothing to play.
    static UAudioComponent* CreateSound2D(const UObject* WorldContext, USoundBase* Sound, float VolumeMultiplier = 1.0f,
                                          float PitchMultiplier = 1.0f, float StartTime = 0.0f,
                                          bool bPersistAcrossLevelTransition = false, bool bAutoDestroy = true);

    void SetSound(USoundBase* NewSound);
    USoundBase* GetSound() const;

    // Plays from StartTime (s into the sound; clamped into it) at fade level 1, replacing what was playing.
    void Play(float StartTime = 0.0f);
    // Plays from StartTime with the fade level rising from 0 to FadeVolumeLevel over FadeInDuration (s).
    void FadeIn(float FadeInDuration, float FadeVolumeLevel = 1.0f, float StartTime = 0.0f,
                EAudioFaderCurve FadeCurve = EAudioFaderCurve::Linear);
    // Fades from the current level to FadeVolumeLevel over FadeOutDuration (s), then stops.
    void FadeOut(float FadeOutDuration, float FadeVolumeLevel, EAudioFaderCurve FadeCurve = EAudioFaderCurve::Linear);
    // Fades to AdjustVolumeLevel over AdjustVolumeDuration (s) and goes on playing.
    void AdjustVolume(float AdjustVolumeDuration, float AdjustVolumeLevel,
                      EAudioFaderCurve FadeCurve = EAudioFaderCurve::Linear);
    // Ends playback at once (the finished event follows at once too).
    void Stop();
    // From Play until the sound ends (a non-looping wave's end, a fade-out's end) or Stop.
    bool IsPlaying() const;

    // 0..n; the heard gain is this times the fade level. Takes effect on the playing sound within one block.
    void SetVolumeMultiplier(float NewVolumeMultiplier);
    float GetVolumeMultiplier() const { return VolumeMultiplier; }
    float GetPitchMultiplier() const { return PitchMultiplier; }

    // The wave's position as a fraction of its length after each mixer block (0 at its start, below 1; a looping
    // wave starts again at 0), oldest first, on the game thread.
    TMulticastDelegate<void(const UAudioComponent*, const USoundWave*, float)> OnAudioPlaybackPercentNative;
    // Once per playback, when it ends for any reason.
    TMulticastDelegate<void(UAudioComponent*)> OnAudioFinishedNative;

    // Destroy the component once its playback ends or is stopped (a restart through Play or FadeIn is no end).
    bool bAutoDestroy = false;

    // Plays Generator instead of the sound (the synth component's voice). Not owned; must outlive playback.
    void SetGenerator(IAudioGenerator* Generator);

    void UpdateOnGameThread() override;

protected:
    void BeginDestroy() override;

private:
    bool StartSource(double StartSeconds, float InitialFadeLevel);
    // Drops the source from the mixer and the device's updates; FinishPlayback then reports the end and, when
    // bMayDestroy, honours bAutoDestroy.
    void StopSource();
    void FinishPlayback(bool bMayDestroy);

    TWeakObjectPtr<USoundBase> Sound;
    IAudioGenerator* Generator = nullptr;
    float VolumeMultiplier = 1.0f;
    float PitchMultiplier = 1.0f;

    FAudioDevice* Device = nullptr; // the device the source plays on; nullptr when none plays
    std::shared_ptr<FMixerSource> Source;
    std::shared_ptr<FWaveMixerSource> WaveSource; // the same source when it plays a wave
};
