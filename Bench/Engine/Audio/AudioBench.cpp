// The cost of one 5 ms mixer block: the audio thread must render far faster than real time, leaving the device
// its margin, with the game's usual voices (two soundtracks cross-fading and the engine synth).
#include "Engine/Audio/AudioMixer.h"
#include "Engine/Audio/SynthMixerSource.h"
#include "Engine/Audio/WaveMixerSource.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
class FToneGenerator : public IAudioGenerator
{
public:
    bool Init(std::int32_t) override { return true; }
    std::int32_t Generate(float* Out, std::int32_t NumSamples) override
    {
        for (std::int32_t Index = 0; Index < NumSamples; ++Index)
        {
            Phase += 0.01;
            Out[Index] = static_cast<float>(std::sin(Phase) + 0.4 * std::sin(2.0 * Phase));
        }
        return NumSamples;
    }
    double Phase = 0.0;
};

std::shared_ptr<FWaveData> MakeMusic()
{
    auto Wave = std::make_shared<FWaveData>();
    Wave->NumChannels = 2;
    Wave->SampleRate = 48000;
    Wave->Pcm.resize(2 * 48000 * 4);
    for (std::size_t Index = 0; Index < Wave->Pcm.size(); ++Index)
    {
        Wave->Pcm[Index] = static_cast<std::int16_t>((Index * 37) % 20000);
    }
    Wave->bLooping = true;
    return Wave;
}

void MixerBlockWithFadingSoundtracksAndSynth(benchmark::State& State)
{
    FAudioMixer Mixer(48000);
    const std::shared_ptr<FWaveData> Music = MakeMusic();
    auto Fading = std::make_shared<FWaveMixerSource>(Music, true, 0.0);
    auto Rising = std::make_shared<FWaveMixerSource>(Music, true, 1.0);
    FToneGenerator Engine;
    Mixer.AddSource(Fading);
    Mixer.AddSource(Rising);
    Mixer.AddSource(std::make_shared<FSynthMixerSource>(Engine));
    Mixer.StartRecording(1.0);
    std::vector<float> Block(2 * 240);
    std::int64_t Blocks = 0;
    for (auto _ : State)
    {
        // Fades restarted every second of audio keep both envelopes running.
        if (Blocks++ % 200 == 0)
        {
            Fading->SetFadeLevel(1.0f);
            Fading->StartFade(0.0f, 0.65, EAudioFaderCurve::SCurve, false);
            Rising->SetFadeLevel(0.0f);
            Rising->StartFade(1.0f, 0.65, EAudioFaderCurve::SCurve, false);
            Mixer.StopRecording();
            Mixer.StartRecording(1.0);
        }
        Mixer.Render(Block.data(), 240);
        benchmark::DoNotOptimize(Block.data());
    }
    State.SetItemsProcessed(State.iterations() * 240);
}
BENCHMARK(MixerBlockWithFadingSoundtracksAndSynth);
} // namespace
