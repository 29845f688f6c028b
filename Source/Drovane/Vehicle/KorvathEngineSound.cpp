/*
 * Synthesises sound sample by sample from three targets that another thread may change at any
 * moment. The setters turn unusable input into zero and store the targets in relaxed atomics;
 * Generate reads them once per buffer and moves its own smoothed state towards them, which softens
 * sudden changes. Phase, filter and noise state carry over between buffers, so consecutive buffers
 * join without a break.
 */
#include "Drovane/Vehicle/KorvathEngineSound.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float TwoPi = 6.2831855f;
}

void UKorvathEngineSound::SetEngineState(double Rpm, double Load, bool bRunning)
{
    // One non-finite or negative reading would otherwise leave the smoothed tone broken for good: such a
    // reading counts as a stopped engine.
    const bool bUsable = std::isfinite(Rpm) && Rpm >= 0.0 && std::isfinite(Load);
    const double SafeRpm = bUsable ? Rpm : 0.0;
    const double SafeLoad = bUsable ? std::max(Load, 0.0) : 0.0;
    // Two cycles per revolution: 850 rpm gives 28.3 Hz. The frequency follows the speed even when
    // bRunning is false; only the amplitude then drops to zero.
    TargetFrequency.store(static_cast<float>(SafeRpm / 30.0), std::memory_order_relaxed);
    TargetAmplitude.store(bRunning && bUsable ? static_cast<float>(SafeLoad * 0.085 + 0.035) : 0.0f,
                          std::memory_order_relaxed);
}

void UKorvathEngineSound::SetHissLevel(double Level)
{
    TargetHiss.store(std::isfinite(Level) ? static_cast<float>(std::clamp(Level, 0.0, 1.5)) : 0.0f,
                     std::memory_order_relaxed);
}

bool UKorvathEngineSound::Init(std::int32_t InSampleRate)
{
    if (InSampleRate <= 0)
    {
        return false;
    }
    SampleRate = InSampleRate;
    return true;
}

std::int32_t UKorvathEngineSound::Generate(float* OutAudio, std::int32_t NumSamples)
{
    if (OutAudio == nullptr || NumSamples <= 0)
    {
        return 0;
    }
    float FrequencyTarget = TargetFrequency.load(std::memory_order_relaxed);
    float AmplitudeTarget = TargetAmplitude.load(std::memory_order_relaxed);
    if (!std::isfinite(FrequencyTarget) || FrequencyTarget < 0.0f || !std::isfinite(AmplitudeTarget))
    {
        FrequencyTarget = 0.0f;
        AmplitudeTarget = 0.0f;
    }
    float HissTarget = TargetHiss.load(std::memory_order_relaxed);
    if (!std::isfinite(HissTarget))
    {
        HissTarget = 0.0f;
    }
    const float Rate = static_cast<float>(std::max(SampleRate, 1));
    for (std::int32_t Index = 0; Index < NumSamples; ++Index)
    {
        // Each sample closes a fixed share of the remaining distance: 0.0008 means a time constant
        // of about 1250 samples, or 26 ms at 48 kHz.
        Frequency += (FrequencyTarget - Frequency) * 0.0008f;
        Amplitude += (AmplitudeTarget - Amplitude) * 0.0005f;
        Phase += static_cast<double>(Frequency * TwoPi / Rate);
        if (Phase > TwoPi)
        {
            Phase -= TwoPi;
        }
        if (Phase > TwoPi || Phase < 0.0)
        {
            // More than a turn per sample: only a tone far above any engine speed gets here.
            Phase = std::fmod(Phase, static_cast<double>(TwoPi));
            Phase = Phase < 0.0 ? Phase + TwoPi : Phase;
        }
        // The lowest bits of a generator like this repeat quickly, so bits 8 to 23 are used; 0 to
        // 65535 then maps to about -0.15 to 0.15.
        NoiseState = NoiseState * 1664525u + 1013904223u;
        const float Noise = static_cast<float>((NoiseState >> 8) & 0xFFFFu) * 4.577707e-6f - 0.15f;
        Hiss += (HissTarget - Hiss) * 0.0015f;
        NoiseLowPass += (Noise - NoiseLowPass) * 0.15f;
        const double Tone = std::sin(Phase) + 0.4 * std::sin(2.0 * Phase) + 0.2 * std::sin(4.0 * Phase) + Noise;
        // The hiss is added outside the amplitude factor, so it stays audible while the engine is
        // stopped.
        float Sample = static_cast<float>(Tone * Amplitude + static_cast<double>((Noise - NoiseLowPass) * Hiss * 1.3f));
        if (!std::isfinite(Sample))
        {
            // Only a broken state gets here (nothing above lets a non-finite value in): start the voice afresh.
            Frequency = 0.0f;
            Amplitude = 0.0f;
            Hiss = 0.0f;
            NoiseLowPass = 0.0f;
            Phase = 0.0;
            Sample = 0.0f;
        }
        OutAudio[Index] = Sample;
    }
    return NumSamples;
}
