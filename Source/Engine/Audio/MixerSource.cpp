/*
 * Carries control calls from other threads into the audio thread's mixing. The setters only leave
 * requests behind a mutex; MixInto picks them up at the top of a block, releases the lock, and
 * then renders through the subclass's Produce and adds the result to the mix. A source that has
 * finished stays finished, and its later blocks return at once.
 */
#include "Engine/Audio/MixerSource.h"

#include <cmath>

void FMixerSource::SetVolumeMultiplier(float Volume)
{
    const std::lock_guard Lock(ControlMutex);
    VolumeMultiplier = std::isfinite(Volume) ? std::fmax(Volume, 0.0f) : 0.0f;
}

float FMixerSource::GetVolumeMultiplier() const
{
    const std::lock_guard Lock(ControlMutex);
    return VolumeMultiplier;
}

void FMixerSource::SetFadeLevel(float Level)
{
    const std::lock_guard Lock(ControlMutex);
    // Negative and non-finite levels become 0, so a bad value silences the sound instead of
    // spoiling the mix.
    PendingFadeLevel = std::isfinite(Level) ? std::fmax(Level, 0.0f) : 0.0f;
    // A jump cancels a fade that is still waiting, but StartFade leaves a waiting jump alone.
    // SetFadeLevel(0) followed by StartFade(1) before one block therefore jumps to 0 and fades up
    // from there.
    PendingFade.reset();
    // Published here as well, so GetFadeLevel reports the new level before the next block is
    // mixed.
    ObservedFadeLevel.store(*PendingFadeLevel, std::memory_order_relaxed);
}

void FMixerSource::StartFade(float Level, double Seconds, EAudioFaderCurve Curve, bool bStopAtEnd)
{
    const std::lock_guard Lock(ControlMutex);
    PendingFade = FPendingFade{std::isfinite(Level) ? std::fmax(Level, 0.0f) : 0.0f, Seconds, Curve, bStopAtEnd};
}

void FMixerSource::RequestStop()
{
    const std::lock_guard Lock(ControlMutex);
    bStopRequested = true;
}

void FMixerSource::MixInto(float* Mix, std::int32_t Frames, std::int32_t SampleRate)
{
    if (IsFinished())
    {
        return;
    }
    float TargetVolume = 1.0f;
    {
        const std::lock_guard Lock(ControlMutex);
        if (bStopRequested)
        {
            bFinished.store(true, std::memory_order_release);
            return;
        }
        TargetVolume = VolumeMultiplier;
        // The jump has to be applied before the fade, because the fade starts from the fader's
        // current level.
        if (PendingFadeLevel)
        {
            Fader.SetLevel(*PendingFadeLevel);
            bStopAtFadeEnd = false;
            PendingFadeLevel.reset();
        }
        if (PendingFade)
        {
            // Seconds become frames at the mixer's rate: 0.5 s at 48000 Hz is 24000 frames.
            // Negative or non-finite times give 0.
            const auto FadeFrames = static_cast<std::int64_t>(std::llround(
                std::isfinite(PendingFade->Seconds) ? std::fmax(PendingFade->Seconds, 0.0) * SampleRate : 0.0));
            Fader.StartFade(PendingFade->Level, FadeFrames, PendingFade->Curve);
            bStopAtFadeEnd = PendingFade->bStopAtEnd;
            PendingFade.reset();
        }
    }
    // A stopping fade that is already over ends the sound here, before Produce is asked for
    // another block.
    if (bStopAtFadeEnd && !Fader.IsFading())
    {
        bFinished.store(true, std::memory_order_release);
        ObservedFadeLevel.store(Fader.GetLevel(), std::memory_order_relaxed);
        return;
    }
    if (!bStarted)
    {
        AppliedVolume = TargetVolume;
        bStarted = true;
    }

    Scratch.resize(static_cast<std::size_t>(Frames) * 2);
    const std::int32_t Produced = Produce(Scratch.data(), Frames, SampleRate);
    const float StartVolume = AppliedVolume;
    // From 1.0 to 0.5 over 500 frames the step is -0.001. The last frame is one step short at
    // 0.501, and the next block starts at exactly 0.5.
    const float VolumeStep = (TargetVolume - StartVolume) / static_cast<float>(Frames);
    for (std::int32_t Frame = 0; Frame < Produced; ++Frame)
    {
        const float Volume = StartVolume == TargetVolume ? TargetVolume : StartVolume + VolumeStep * Frame;
        const float Gain = Volume * Fader.GetLevel();
        Mix[2 * Frame] += Scratch[2 * Frame] * Gain;
        Mix[2 * Frame + 1] += Scratch[2 * Frame + 1] * Gain;
        if (Fader.IsFading())
        {
            Fader.Advance(1);
            // The fade can end inside a block: the rest of Scratch is dropped, and OnBlockPlayed
            // is told only of the frames that were mixed.
            if (!Fader.IsFading() && bStopAtFadeEnd)
            {
                bFinished.store(true, std::memory_order_release);
                ObservedFadeLevel.store(Fader.GetLevel(), std::memory_order_relaxed);
                OnBlockPlayed(Frame + 1);
                return;
            }
        }
    }
    AppliedVolume = TargetVolume;
    ObservedFadeLevel.store(Fader.GetLevel(), std::memory_order_relaxed);
    OnBlockPlayed(Produced);
    if (Produced < Frames)
    {
        bFinished.store(true, std::memory_order_release);
    }
}
