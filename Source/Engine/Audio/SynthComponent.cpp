/*
 * Plays a procedural generator through an audio component that it creates on the first Start.
 * Start stops earlier playback, tells the generator the device rate through Init and then plays.
 * Activation and deactivation map onto Start and Stop, and destruction stops playback first.
 */
#include "Engine/Audio/SynthComponent.h"

#include "Engine/Audio/AudioComponent.h"
#include "Engine/Audio/AudioDevice.h"

USynthComponent::USynthComponent()
{
    // A synth stays silent until Start or Activate is called.
    bAutoActivate = false;
}

void USynthComponent::Start()
{
    FAudioDevice* Device = FAudioDevice::GetMainDevice();
    if (Device == nullptr || IsGarbage())
    {
        return;
    }
    if (AudioComponent == nullptr || AudioComponent->IsGarbage())
    {
        AudioComponent = NewObject<UAudioComponent>(this, "AudioComponent");
        if (AudioComponent == nullptr)
        {
            return;
        }
        // Passes on a volume that was set before the audio component existed.
        AudioComponent->SetVolumeMultiplier(PendingVolume);
        AudioComponent->SetGenerator(this);
    }
    // A restart ends the running playback before Init sets the generator up again.
    if (AudioComponent->IsPlaying())
    {
        AudioComponent->Stop();
    }
    SampleRate = Device->GetSampleRate();
    // When Init refuses, earlier playback has already been stopped, so the synth is left silent.
    if (!Init(SampleRate))
    {
        return;
    }
    AudioComponent->Play();
}

void USynthComponent::Stop()
{
    if (AudioComponent != nullptr && !AudioComponent->IsGarbage())
    {
        AudioComponent->Stop();
    }
}

bool USynthComponent::IsPlaying() const
{
    return AudioComponent != nullptr && !AudioComponent->IsGarbage() && AudioComponent->IsPlaying();
}

void USynthComponent::SetVolumeMultiplier(float VolumeMultiplier)
{
    // Remembered even when a component exists, so that a replacement for a destroyed one gets the
    // same volume.
    PendingVolume = VolumeMultiplier;
    if (AudioComponent != nullptr && !AudioComponent->IsGarbage())
    {
        AudioComponent->SetVolumeMultiplier(VolumeMultiplier);
    }
}

void USynthComponent::Activate(bool bReset)
{
    Super::Activate(bReset);
    Start();
}

void USynthComponent::Deactivate()
{
    Stop();
    Super::Deactivate();
}

void USynthComponent::BeginDestroy()
{
    // Before the inner audio component goes: the audio thread must stop calling Generate first.
    Stop();
    Super::BeginDestroy();
}
