#include "Drovane/Audit/KorvathWavFile.h"

#include <algorithm>
#include <cmath>

std::int16_t ConvertKorvathRecordedSample(float Sample)
{
    if (!std::isfinite(Sample))
    {
        return 0;
    }
    // In double the scaled value and its offset are exact, so the rounding sees the true tie.
    const double Scaled = static_cast<double>(std::clamp(Sample, -1.0f, 1.0f)) * 65534.0 + 0.5;
    const auto Rounded = static_cast<std::int32_t>(std::nearbyint(Scaled));
    return static_cast<std::int16_t>(Rounded >> 1);
}

FWaveData ConvertKorvathRecording(const FRecordedAudio& Recording)
{
    FWaveData Wave;
    Wave.NumChannels = Recording.NumChannels;
    Wave.SampleRate = Recording.SampleRate;
    Wave.Pcm.resize(Recording.Samples.size());
    std::transform(Recording.Samples.begin(), Recording.Samples.end(), Wave.Pcm.begin(), ConvertKorvathRecordedSample);
    return Wave;
}

bool SaveKorvathRecording(std::string_view Path, const FRecordedAudio& Recording)
{
    return SaveWaveFile(Path, ConvertKorvathRecording(Recording));
}
