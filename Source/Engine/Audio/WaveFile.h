// RIFF/WAVE files: reading PCM (8, 16, 24, 32 bits) and 32-bit float waves into 16-bit samples, and writing the
// canonical 16-bit PCM form (one "fmt " chunk, then one "data" chunk). A looping wave carries the standard sampler
// chunk ("smpl") with one loop over the whole wave after its data.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Interleaved 16-bit samples with their layout.
struct FWaveData
{
    std::int32_t NumChannels = 0;  // 1..8
    std::int32_t SampleRate = 0;   // Hz, 1000..384000
    std::vector<std::int16_t> Pcm; // frames x channels, interleaved
    bool bLooping = false;         // read from, and written as, a sampler chunk with at least one loop

    std::int64_t GetNumFrames() const
    {
        return NumChannels > 0 ? static_cast<std::int64_t>(Pcm.size()) / NumChannels : 0;
    }
    // s; 0 for an empty wave.
    double GetDuration() const;
};

// Parses a whole file's bytes. Unknown chunks are skipped; a "data" chunk that runs past the end of the bytes is
// cut at the last whole frame. Nullopt for anything that is not a wave of the supported formats, or whose channel
// count or rate is outside the ranges above.
std::optional<FWaveData> ParseWaveFile(std::string_view Bytes);

// The canonical file's bytes; empty when the data is outside the ranges above or does not fill whole frames.
std::string EncodeWaveFile(const FWaveData& Wave);

std::optional<FWaveData> LoadWaveFile(std::string_view Path);
// Writes through a temporary file that replaces the target; false when the data cannot be encoded or written.
[[nodiscard]] bool SaveWaveFile(std::string_view Path, const FWaveData& Wave);

// A float sample (nominal -1..1) as a 16-bit sample: clamped, then scaled by 32767 and rounded to nearest.
std::int16_t FloatToPcm16(float Sample);
