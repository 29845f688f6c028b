/*
 * Connects a game-thread component to a source object that the mixer renders on the audio thread.
 * Play and FadeIn go through StartSource, which builds the source, registers the component as a
 * device client and gives the source to the mixer; the component keeps a shared reference to steer
 * volume and fades. The device's update then calls UpdateOnGameThread, which passes on playback
 * reports and notices the end. Stop, a restart and a natural end all run StopSource before
 * FinishPlayback, so the finished event goes out once the old source is released.
 */
#include "Engine/Audio/AudioComponent.h"

#include "Engine/Audio/SoundWave.h"
#include "Engine/Audio/SynthMixerSource.h"
#include "Engine/Audio/WaveMixerSource.h"
#include "Engine/Framework/World.h"

#include <cmath>

UAudioComponent::UAudioComponent()
{
    bAutoActivate = false;
}

UAudioComponent::~UAudioComponent()
{
    // Has nothing left to do if BeginDestroy already ran it, since Device and Source are then
    // null. No finished event is sent from here.
    StopSource();
}

UAudioComponent* UAudioComponent::CreateSound2D(const UObject* WorldContext, USoundBase* InSound,
                                                float InVolumeMultiplier, float InPitchMultiplier, float StartTime,
                                                bool bPersistAcrossLevelTransition, bool bInAutoDestroy)
{
    if (!IsValid(InSound) || FAudioDevice::GetMainDevice() == nullptr)
    {
        return nullptr;
    }
    UObject* Outer = nullptr;
    if (!bPersistAcrossLevelTransition)
    {
        if (WorldContext == nullptr || WorldContext->GetWorld() == nullptr)
        {
            return nullptr;
        }
        Outer = WorldContext->GetWorld();
    }
    UAudioComponent* Component = NewObject<UAudioComponent>(Outer);
    if (Component == nullptr)
    {
        return nullptr;
    }
    Component->SetSound(InSound);
    // Set before Play because StartSource copies the multiplier into the new source.
    Component->SetVolumeMultiplier(InVolumeMultiplier);
    Component->PitchMultiplier = std::isfinite(InPitchMultiplier) ? InPitchMultiplier : 1.0f;
    Component->Play(StartTime);
    // Play returns nothing, so a missing source is how a failed start shows here.
    if (!Component->IsPlaying())
    {
        Component->MarkAsGarbage();
        return nullptr;
    }
    // Set last: a failed start must not destroy the component before the caller sees the null.
    Component->bAutoDestroy = bInAutoDestroy;
    return Component;
}

void UAudioComponent::SetSound(USoundBase* NewSound)
{
    // A source that is already playing is left alone; the new sound is used from the next start
    // on.
    Sound = NewSound;
}

USoundBase* UAudioComponent::GetSound() const
{
    return Sound.Get();
}

void UAudioComponent::SetGenerator(IAudioGenerator* InGenerator)
{
    Generator = InGenerator;
}

bool UAudioComponent::StartSource(double StartSeconds, float InitialFadeLevel)
{
    if (Source != nullptr)
    {
        // A restart is no end of the component's use: it is not destroyed here even with bAutoDestroy.
        StopSource();
        FinishPlayback(false);
    }
    // Tested after the finished event above, because a listener may have destroyed this component.
    if (IsGarbage())
    {
        return false;
    }
    FAudioDevice* MainDevice = FAudioDevice::GetMainDevice();
    if (MainDevice == nullptr)
    {
        return false;
    }
    std::shared_ptr<FMixerSource> NewSource;
    // A generator takes precedence over Sound when both are set.
    if (Generator != nullptr)
    {
        NewSource = std::make_shared<FSynthMixerSource>(*Generator);
    }
    else if (USoundBase* Playing = Sound.Get())
    {
        // A negative, infinite or NaN start time becomes 0.
        NewSource = Playing->CreateMixerSource(std::isfinite(StartSeconds) ? std::fmax(StartSeconds, 0.0) : 0.0);
    }
    if (NewSource == nullptr)
    {
        return false;
    }
    // Volume and fade level must be in place before AddSource, since the audio thread may render
    // the source in its very next block. A FadeIn would otherwise be heard at the wrong level
    // before its fade begins.
    NewSource->SetVolumeMultiplier(VolumeMultiplier);
    NewSource->SetFadeLevel(InitialFadeLevel);
    Source = NewSource;
    // Null for a source of another kind, which switches off the percent reports in
    // UpdateOnGameThread.
    WaveSource = std::dynamic_pointer_cast<FWaveMixerSource>(NewSource);
    Device = MainDevice;
    Device->AddClient(this);
    Device->GetMixer().AddSource(std::move(NewSource));
    return true;
}

void UAudioComponent::Play(float StartTime)
{
    StartSource(StartTime, 1.0f);
}

void UAudioComponent::FadeIn(float FadeInDuration, float FadeVolumeLevel, float StartTime, EAudioFaderCurve FadeCurve)
{
    if (StartSource(StartTime, 0.0f))
    {
        Source->StartFade(FadeVolumeLevel, FadeInDuration, FadeCurve, false);
    }
}

void UAudioComponent::FadeOut(float FadeOutDuration, float FadeVolumeLevel, EAudioFaderCurve FadeCurve)
{
    // Also keeps Source from being dereferenced when null. A source that has finished but is not
    // yet cleaned up ignores the fade.
    if (IsPlaying())
    {
        Source->StartFade(FadeVolumeLevel, FadeOutDuration, FadeCurve, true);
    }
}

void UAudioComponent::AdjustVolume(float AdjustVolumeDuration, float AdjustVolumeLevel, EAudioFaderCurve FadeCurve)
{
    if (IsPlaying())
    {
        Source->StartFade(AdjustVolumeLevel, AdjustVolumeDuration, FadeCurve, false);
    }
}

void UAudioComponent::Stop()
{
    // Tests Source rather than IsPlaying, so a sound that finished since the last update still
    // gets its finished event here; StopSource clears Source, so the next update does not send it
    // again.
    if (Source == nullptr)
    {
        return;
    }
    StopSource();
    FinishPlayback(true);
}

bool UAudioComponent::IsPlaying() const
{
    return Source != nullptr && !Source->IsFinished();
}

void UAudioComponent::SetVolumeMultiplier(float NewVolumeMultiplier)
{
    VolumeMultiplier = std::isfinite(NewVolumeMultiplier) ? std::fmax(NewVolumeMultiplier, 0.0f) : 0.0f;
    if (Source != nullptr)
    {
        Source->SetVolumeMultiplier(VolumeMultiplier);
    }
}

void UAudioComponent::UpdateOnGameThread()
{
    if (Source == nullptr)
    {
        return;
    }
    if (WaveSource != nullptr)
    {
        const USoundWave* Wave = Cast<USoundWave>(Sound.Get());
        // The source stays referenced: a listener may stop or restart this component.
        const std::shared_ptr<FWaveMixerSource> Reporting = WaveSource;
        for (const float Percent : Reporting->TakePlaybackReports())
        {
            OnAudioPlaybackPercentNative.Broadcast(this, Wave, Percent);
            // A stop or restart by the listener clears or replaces WaveSource. The remaining
            // reports then belong to a playback that is over and are dropped.
            if (WaveSource != Reporting)
            {
                return;
            }
        }
    }
    // Comes after the reports, so listeners get the percentages taken above before the finished
    // event.
    if (Source != nullptr && Source->IsFinished())
    {
        StopSource();
        FinishPlayback(true);
    }
}

void UAudioComponent::StopSource()
{
    // The device may have been destroyed before this component, so the pointer is used only while
    // it is still registered as live.
    if (FAudioDevice::IsAlive(Device))
    {
        Device->RemoveClient(this);
        if (Source != nullptr)
        {
            Device->GetMixer().RemoveSource(Source.get());
        }
    }
    Device = nullptr;
    Source.reset();
    WaveSource.reset();
}

void UAudioComponent::FinishPlayback(bool bMayDestroy)
{
    if (IsGarbage())
    {
        return;
    }
    OnAudioFinishedNative.Broadcast(this);
    // Source is set again if a finished listener restarted playback; the component is then in use
    // and must be kept.
    if (bMayDestroy && bAutoDestroy && Source == nullptr)
    {
        DestroyComponent();
    }
}

void UAudioComponent::BeginDestroy()
{
    // Detaches from the device and mixer before the base class begins its own teardown.
    StopSource();
    Super::BeginDestroy();
}
