// The vehicle's engine voice, synthesised on the audio thread: a firing-frequency tone with two harmonics and a
// little noise scaled by engine load, plus a high-passed air hiss that the thruster gas turns up.
#pragma once

#include "Engine/Audio/SynthComponent.h"

#include <atomic>
#include <cstdint>

class UKorvathEngineSound : public USynthComponent
{
    DROVANE_CLASS(UKorvathEngineSound, USynthComponent)

public:
    // Game thread: engine speed (rpm), load (torque over peak torque) and whether the engine runs.
    void SetEngineState(double Rpm, double Load, bool bRunning);
    // Game thread: hiss level, held to 0..1.5.
    void SetHissLevel(double Level);

    float GetTargetFrequency() const { return TargetFrequency.load(std::memory_order_relaxed); }
    float GetTargetAmplitude() const { return TargetAmplitude.load(std::memory_order_relaxed); }
    float GetTargetHiss() const { return TargetHiss.load(std::memory_order_relaxed); }

    bool Init(std::int32_t InSampleRate) override;
    // Audio thread.
    std::int32_t Generate(float* OutAudio, std::int32_t NumSamples) override;

private:
    // Written by the game thread without a lock, read by the audio thread: single floats.
    std::atomic<float> TargetFrequency{28.3f}; // Hz
    std::atomic<float> TargetAmplitude{0.05f};
    std::atomic<float> TargetHiss{0.0f};
    // Audio thread only after construction.
    float Hiss = 0.0f;               // smoothed hiss level
    float NoiseLowPass = 0.0f;       // one-pole low-pass of the noise
    double Phase = 0.0;              // radians, [0, 2 pi]
    float Frequency = 28.3f;         // Hz, smoothed
    float Amplitude = 0.0f;          // smoothed
    std::int32_t SampleRate = 48000; // Hz, > 0
    std::uint32_t NoiseState = 12345u;
};
