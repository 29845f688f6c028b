// The base of procedural sounds: a subclass learns the device rate in Init and fills buffers in Generate on the
// audio thread. Starting it plays it through its own audio component (2D, one voice), whose volume multiplier the
// game may set like any other sound's.
#pragma once

#include "Engine/Audio/AudioGenerator.h"
#include "Engine/Framework/SceneComponent.h"

class UAudioComponent;

class USynthComponent : public USceneComponent, public IAudioGenerator
{
    DROVANE_CLASS(USynthComponent, USceneComponent)
public:
    USynthComponent();

    // Calls Init with the main device's rate, then plays; nothing when there is no device or Init refuses.
    // Activating the component starts it too.
    void Start();
    void Stop();
    bool IsPlaying() const;

    void SetVolumeMultiplier(float VolumeMultiplier);
    // Created by the first Start; nullptr before.
    UAudioComponent* GetAudioComponent() const { return AudioComponent; }

    void Activate(bool bReset = false) override;
    void Deactivate() override;

    // The rate Generate runs at (Hz), as the last Init was told.
    std::int32_t GetSampleRate() const { return SampleRate; }

    bool Init(std::int32_t InSampleRate) override { return true; }

protected:
    void BeginDestroy() override;

private:
    UAudioComponent* AudioComponent = nullptr; // inside this component
    float PendingVolume = 1.0f;                // the multiplier to give an audio component made later
    std::int32_t SampleRate = 0;
};
