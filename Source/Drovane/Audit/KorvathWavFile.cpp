#include "Drovane/Audit/KorvathWavFile.h"

#include "Engine/Core/FileHelper.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace
{
constexpr std::size_t HeaderBytes = 44;

void PutU16(char* Out, std::uint16_t Value)
{
    Out[0] = static_cast<char>(Value & 0xFF);
    Out[1] = static_cast<char>(Value >> 8);
}

void PutU32(char* Out, std::uint32_t Value)
{
    PutU16(Out, static_cast<std::uint16_t>(Value & 0xFFFF));
    PutU16(Out + 2, static_cast<std::uint16_t>(Value >> 16));
}

// The layout rule of the engine's wave files, so that the engine reads back whatever is written here.
bool HasUsableLayout(const FRecordedAudio& Recording)
{
    return Recording.NumChannels >= 1 && Recording.NumChannels <= 8 && Recording.SampleRate >= 1000 &&
           Recording.SampleRate <= 384000 &&
           Recording.Samples.size() % static_cast<std::size_t>(Recording.NumChannels) == 0 &&
           Recording.Samples.size() * 2 <= std::numeric_limits<std::uint32_t>::max() - HeaderBytes;
}
} // namespace

std::int16_t ConvertKorvathRecordedSample(float Sample)
{
    if (!std::isfinite(Sample))
    {
        return 0;
    }
    // In double the scaled value and its offset are exact, so the rounding sees the true tie.
    const double Scaled = static_cast<double>(std::clamp(Sample, -1.0f, 1.0f)) * 65534.0 + 0.5;
    // Adding and taking away 2^52 leaves no fraction bits, so the addition itself rounds to the nearest integer,
    // ties to even, as the default rounding mode does: nearbyint without the library call (the build never
    // reassociates floating-point sums).
    constexpr double Shift = 4503599627370496.0;
    const double Whole = Scaled >= 0.0 ? (Scaled + Shift) - Shift : (Scaled - Shift) + Shift;
    const auto Rounded = static_cast<std::int32_t>(Whole);
    return static_cast<std::int16_t>(Rounded >> 1);
}

bool SaveKorvathRecording(std::string_view Path, const FRecordedAudio& Recording)
{
    if (!HasUsableLayout(Recording))
    {
        return false;
    }
    // The file's bytes in one buffer, the samples converted straight into it.
    const auto DataBytes = static_cast<std::uint32_t>(Recording.Samples.size() * 2);
    const auto BlockAlign = static_cast<std::uint16_t>(Recording.NumChannels * 2);
    std::string Bytes(HeaderBytes + DataBytes, '\0');
    char* Out = Bytes.data();
    Bytes.replace(0, 4, "RIFF");
    PutU32(Out + 4, 36 + DataBytes);
    Bytes.replace(8, 8, "WAVEfmt ");
    PutU32(Out + 16, 16);
    PutU16(Out + 20, 1); // PCM
    PutU16(Out + 22, static_cast<std::uint16_t>(Recording.NumChannels));
    PutU32(Out + 24, static_cast<std::uint32_t>(Recording.SampleRate));
    PutU32(Out + 28, static_cast<std::uint32_t>(Recording.SampleRate) * BlockAlign);
    PutU16(Out + 32, BlockAlign);
    PutU16(Out + 34, 16);
    Bytes.replace(36, 4, "data");
    PutU32(Out + 40, DataBytes);
    char* Sample = Out + HeaderBytes;
    for (const float Value : Recording.Samples)
    {
        PutU16(Sample, static_cast<std::uint16_t>(ConvertKorvathRecordedSample(Value)));
        Sample += 2;
    }
    // Evidence, not a setting: a temporary file renamed over the old one keeps a cut-short write from leaving a
    // torn recording, without the cost of flushing a megabyte to the disk inside a frame.
    const std::string Temporary = std::string(Path) + ".tmp";
    if (!FFileHelper::SaveStringToFile(Bytes, Temporary, EFileEncoding::Utf8))
    {
        (void)FFileHelper::DeleteFile(Temporary);
        return false;
    }
    if (std::rename(Temporary.c_str(), std::string(Path).c_str()) != 0)
    {
        (void)FFileHelper::DeleteFile(Temporary);
        return false;
    }
    return true;
}
