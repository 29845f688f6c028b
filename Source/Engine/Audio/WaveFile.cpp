/*
 * Reads and writes RIFF WAVE data, holding samples in memory as interleaved 16-bit integers.
 * Reading has two steps: a walk over the chunks finds the format, the loop flag and the place of
 * the samples, and then the samples are decoded. ParseWaveFile decodes from bytes in memory, while
 * LoadWaveFile reads a file and reuses its buffer when the samples already have the right form.
 * Writing builds the whole file as a string in 16-bit PCM, whatever format the wave was read from,
 * and saves it in one go.
 */
#include "Engine/Audio/WaveFile.h"

#include "Engine/Core/FileHelper.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace
{
constexpr std::uint16_t FormatPcm = 1;
constexpr std::uint16_t FormatFloat = 3;
constexpr std::uint16_t FormatExtensible = 0xFFFE;

// Reading and writing share these limits. They also rule out a zero channel count or rate, by
// which later code divides.
bool IsValidLayout(std::int64_t Channels, std::int64_t Rate)
{
    return Channels >= 1 && Channels <= 8 && Rate >= 1000 && Rate <= 384000;
}

std::uint32_t ReadU32(const unsigned char* Bytes)
{
    // The value is put together byte by byte, lowest first, so it depends on neither the host's
    // byte order nor the alignment of Bytes.
    return static_cast<std::uint32_t>(Bytes[0]) | static_cast<std::uint32_t>(Bytes[1]) << 8 |
           static_cast<std::uint32_t>(Bytes[2]) << 16 | static_cast<std::uint32_t>(Bytes[3]) << 24;
}

std::uint16_t ReadU16(const unsigned char* Bytes)
{
    return static_cast<std::uint16_t>(Bytes[0] | Bytes[1] << 8);
}

void AppendU32(std::string& Out, std::uint32_t Value)
{
    // Lowest byte first, the order ReadU32 expects: 36 is written as 24 00 00 00 in hex.
    for (int Shift = 0; Shift < 32; Shift += 8)
    {
        Out.push_back(static_cast<char>((Value >> Shift) & 0xFF));
    }
}

void AppendU16(std::string& Out, std::uint16_t Value)
{
    Out.push_back(static_cast<char>(Value & 0xFF));
    Out.push_back(static_cast<char>(Value >> 8));
}

// One sample of the given format as 16 bits; Bytes holds BytesPerSample bytes.
std::int16_t DecodeSample(const unsigned char* Bytes, std::uint16_t Format, std::uint16_t Bits)
{
    if (Format == FormatFloat)
    {
        float Value = 0.0f;
        // Bytes may not be aligned for a float, so the value is copied out rather than read
        // through a cast pointer.
        std::memcpy(&Value, Bytes, sizeof(Value));
        // A NaN would pass through the clamp in FloatToPcm16 and have no meaningful integer value,
        // so it becomes silence.
        return FloatToPcm16(std::isfinite(Value) ? Value : 0.0f);
    }
    switch (Bits)
    {
    case 8:
        // 8-bit samples are unsigned with silence at 128: 0 becomes -32768, 128 becomes 0 and 255
        // becomes 32512.
        return static_cast<std::int16_t>((static_cast<int>(Bytes[0]) - 128) * 256);
    case 16:
        return static_cast<std::int16_t>(ReadU16(Bytes));
    case 24:
        // Skipping the lowest byte keeps the upper 16 of 24 bits: the bytes 56 34 12 (hex) give
        // 0x1234. The dropped bits are cut off, not rounded.
        return static_cast<std::int16_t>(ReadU16(Bytes + 1));
    default:
        // Only 32-bit integers get here, since ReadWaveLayout refuses other sizes; the upper two
        // of the four bytes are kept.
        return static_cast<std::int16_t>(ReadU16(Bytes + 2));
    }
}
} // namespace

double FWaveData::GetDuration() const
{
    // A rate of 0 gives a length of 0 instead of a division by zero.
    return SampleRate > 0 ? static_cast<double>(GetNumFrames()) / SampleRate : 0.0;
}

std::int16_t FloatToPcm16(float Sample)
{
    const float Clamped = std::clamp(Sample, -1.0f, 1.0f);
    // The scale is the same on both sides, so 1.0 becomes 32767 and -1.0 becomes -32767; -32768
    // does not occur.
    return static_cast<std::int16_t>(std::lrint(Clamped * 32767.0f));
}

namespace
{
// Where a wave's samples lie in its file's bytes and how to read them.
struct FWaveLayout
{
    std::uint16_t Format = 0;
    std::uint16_t Channels = 0;
    std::uint32_t Rate = 0;
    std::uint16_t Bits = 0;
    std::size_t DataOffset = 0; // bytes from the start of the file
    std::size_t Frames = 0;
    bool bLooping = false;
};

// Walks the chunks of a file's bytes; nullopt for what ParseWaveFile refuses.
std::optional<FWaveLayout> ReadWaveLayout(const unsigned char* Bytes, std::size_t Size)
{
    // The size stored in the RIFF header is not consulted; the bounds below come from Size, the
    // bytes really present.
    if (Size < 12 || std::memcmp(Bytes, "RIFF", 4) != 0 || std::memcmp(Bytes + 8, "WAVE", 4) != 0)
    {
        return std::nullopt;
    }
    FWaveLayout Layout; // the latest format and sampler chunks' fields
    bool bHaveFormat = false;
    // A copy of Layout taken at the first data chunk, so a later format chunk does not change how
    // those samples are read.
    std::optional<FWaveLayout> Data;
    std::size_t Offset = 12;
    while (Offset + 8 <= Size)
    {
        const std::uint32_t ChunkSize = ReadU32(Bytes + Offset + 4);
        const unsigned char* Body = Bytes + Offset + 8;
        // ChunkSize is only what the file claims, so each read of a body is also checked against
        // the bytes that are left.
        const std::size_t Available = Size - (Offset + 8);
        if (std::memcmp(Bytes + Offset, "fmt ", 4) == 0)
        {
            if (ChunkSize < 16 || Available < 16)
            {
                return std::nullopt;
            }
            Layout.Format = ReadU16(Body);
            Layout.Channels = ReadU16(Body + 2);
            Layout.Rate = ReadU32(Body + 4);
            Layout.Bits = ReadU16(Body + 14);
            // An extensible chunk too short to hold the sub-format keeps its own tag, which the
            // data chunk's check then refuses as unsupported.
            if (Layout.Format == FormatExtensible && ChunkSize >= 40 && Available >= 40)
            {
                // The sub-format GUID starts with the plain format tag.
                Layout.Format = ReadU16(Body + 24);
            }
            bHaveFormat = true;
        }
        else if (std::memcmp(Bytes + Offset, "smpl", 4) == 0)
        {
            // The loop count is the eighth 32-bit field of the sampler chunk.
            Layout.bLooping = ChunkSize >= 36 && Available >= 36 && ReadU32(Body + 28) > 0;
        }
        else if (Data)
        {
            // Chunks after the data are read only for the sampler chunk.
        }
        else if (std::memcmp(Bytes + Offset, "data", 4) == 0)
        {
            const std::uint16_t Bits = Layout.Bits;
            const bool bSupported =
                (Layout.Format == FormatPcm && (Bits == 8 || Bits == 16 || Bits == 24 || Bits == 32)) ||
                (Layout.Format == FormatFloat && Bits == 32);
            // The format chunk has to come before the data, because the frame size cannot be
            // worked out without it.
            if (!bHaveFormat || !bSupported || !IsValidLayout(Layout.Channels, Layout.Rate))
            {
                return std::nullopt;
            }
            const std::size_t BytesPerFrame = static_cast<std::size_t>(Layout.Channels) * (Bits / 8);
            Data = Layout;
            Data->DataOffset = Offset + 8;
            // A cut-off file keeps the whole frames it has: for 16-bit stereo, a chunk that claims
            // 1000 bytes with 402 present gives 402 / 4 = 100 frames, and the last 2 bytes are
            // dropped.
            Data->Frames = std::min<std::size_t>(ChunkSize, Available) / BytesPerFrame;
        }
        // Chunks are padded to an even size.
        Offset += 8 + static_cast<std::size_t>(ChunkSize) + (ChunkSize & 1u);
    }
    // The sampler chunk may stand before or after the data, so the loop flag is taken over only
    // once the walk is done.
    if (Data)
    {
        Data->bLooping = Layout.bLooping;
    }
    return Data;
}

// Fills in all but the samples, which LoadWaveFile may move in rather than decode.
FWaveData MakeWave(const FWaveLayout& Layout)
{
    FWaveData Wave;
    Wave.NumChannels = Layout.Channels;
    Wave.SampleRate = static_cast<std::int32_t>(Layout.Rate);
    Wave.bLooping = Layout.bLooping;
    return Wave;
}

void DecodeSamples(const unsigned char* Bytes, const FWaveLayout& Layout, FWaveData& Wave)
{
    // One entry per sample, not per frame: 100 stereo frames need 200.
    Wave.Pcm.resize(Layout.Frames * Layout.Channels);
    const std::size_t BytesPerSample = Layout.Bits / 8;
    const unsigned char* Data = Bytes + Layout.DataOffset;
    for (std::size_t Index = 0; Index < Wave.Pcm.size(); ++Index)
    {
        Wave.Pcm[Index] = DecodeSample(Data + Index * BytesPerSample, Layout.Format, Layout.Bits);
    }
}
} // namespace

std::optional<FWaveData> ParseWaveFile(std::string_view Text)
{
    const auto* Bytes = reinterpret_cast<const unsigned char*>(Text.data());
    // The layout holds offsets and no pointers, so the same Bytes must be passed on to the
    // decoding step.
    const std::optional<FWaveLayout> Layout = ReadWaveLayout(Bytes, Text.size());
    if (!Layout)
    {
        return std::nullopt;
    }
    FWaveData Wave = MakeWave(*Layout);
    DecodeSamples(Bytes, *Layout, Wave);
    return Wave;
}

std::string EncodeWaveFile(const FWaveData& Wave)
{
    // The layout check comes first so that the remainder is never taken by zero channels. The size
    // limit leaves room for the 36 header bytes and the 68-byte sampler chunk in the 32-bit RIFF
    // size. A refused wave gives an empty string.
    if (!IsValidLayout(Wave.NumChannels, Wave.SampleRate) || Wave.Pcm.size() % Wave.NumChannels != 0 ||
        Wave.Pcm.size() * 2 > 0xFFFFFFFFull - 36 - 68)
    {
        return {};
    }
    const auto DataBytes = static_cast<std::uint32_t>(Wave.Pcm.size() * 2);
    // Bytes per frame, at two bytes per sample: 4 for stereo.
    const auto BlockAlign = static_cast<std::uint16_t>(Wave.NumChannels * 2);
    // Sampler chunk: 36 bytes of header and one 24-byte loop.
    const std::uint32_t SamplerBytes = Wave.bLooping ? 8 + 36 + 24 : 0;
    std::string Out;
    Out.reserve(44 + DataBytes + SamplerBytes);
    Out.append("RIFF");
    // The RIFF size leaves out its own 8-byte header: 100 mono samples make 36 + 200 = 236 in a
    // file of 244 bytes, and a loop adds 68.
    AppendU32(Out, 36 + DataBytes + SamplerBytes);
    Out.append("WAVEfmt ");
    AppendU32(Out, 16);
    AppendU16(Out, FormatPcm);
    AppendU16(Out, static_cast<std::uint16_t>(Wave.NumChannels));
    AppendU32(Out, static_cast<std::uint32_t>(Wave.SampleRate));
    AppendU32(Out, static_cast<std::uint32_t>(Wave.SampleRate) * BlockAlign);
    AppendU16(Out, BlockAlign);
    AppendU16(Out, 16);
    Out.append("data");
    // Two bytes per sample make this size even, so no padding byte has to follow the data.
    AppendU32(Out, DataBytes);
    for (const std::int16_t Sample : Wave.Pcm)
    {
        AppendU16(Out, static_cast<std::uint16_t>(Sample));
    }
    if (Wave.bLooping)
    {
        const std::int64_t Frames = Wave.GetNumFrames();
        Out.append("smpl");
        // The chunk's size leaves out its 8-byte header, which SamplerBytes includes.
        AppendU32(Out, 36 + 24);
        AppendU32(Out, 0);                                                         // manufacturer
        AppendU32(Out, 0);                                                         // product
        // Whole nanoseconds, rounded down: 48000 Hz gives 20833.
        AppendU32(Out, static_cast<std::uint32_t>(1000000000u / Wave.SampleRate)); // sample period, ns
        AppendU32(Out, 60);                                                        // MIDI unity note
        AppendU32(Out, 0);                                                         // pitch fraction
        AppendU32(Out, 0);                                                         // SMPTE format
        AppendU32(Out, 0);                                                         // SMPTE offset
        AppendU32(Out, 1);                                                         // loops
        AppendU32(Out, 0);                                                         // sampler data
        AppendU32(Out, 0);                                                         // loop id
        AppendU32(Out, 0);                                                         // forward loop
        AppendU32(Out, 0);                                                         // first frame
        // The loop covers the whole wave: 100 frames run from 0 to 99. An empty wave gets 0 rather
        // than wrapping below zero.
        AppendU32(Out, static_cast<std::uint32_t>(Frames > 0 ? Frames - 1 : 0));   // last frame, inclusive
        AppendU32(Out, 0);                                                         // fraction
        AppendU32(Out, 0);                                                         // play count: forever
    }
    return Out;
}

std::optional<FWaveData> LoadWaveFile(std::string_view Path)
{
    // The file is read into a sample buffer: a 16-bit wave (the common case, and the soundtracks') is then decoded
    // in place by moving its samples to the front, so a long wave is never held twice.
    std::error_code Error;
    const std::filesystem::path File(Path);
    if (!std::filesystem::is_regular_file(File, Error))
    {
        return std::nullopt;
    }
    const std::uintmax_t Size = std::filesystem::file_size(File, Error);
    std::ifstream Stream(File, std::ios::binary);
    // Error still holds the outcome of file_size here, so a size that could not be read is refused
    // before it is used for the buffer.
    if (Error || !Stream)
    {
        return std::nullopt;
    }
    // Rounded up so that an odd size fits: 45 bytes take 23 entries. Using 16-bit entries from the
    // start lets this buffer become the wave's samples.
    std::vector<std::int16_t> Buffer((static_cast<std::size_t>(Size) + 1) / 2);
    auto* Bytes = reinterpret_cast<unsigned char*>(Buffer.data());
    // A file that gives fewer bytes than its reported size is refused, not decoded in part.
    if (!Stream.read(reinterpret_cast<char*>(Bytes), static_cast<std::streamsize>(Size)) ||
        static_cast<std::uintmax_t>(Stream.gcount()) != Size)
    {
        return std::nullopt;
    }
    const std::optional<FWaveLayout> Layout = ReadWaveLayout(Bytes, static_cast<std::size_t>(Size));
    if (!Layout)
    {
        return std::nullopt;
    }
    FWaveData Wave = MakeWave(*Layout);
    // The shortcut holds only where the file's little-endian samples already match the host's
    // 16-bit integers; otherwise they are decoded one by one.
    if (Layout->Format == FormatPcm && Layout->Bits == 16 && std::endian::native == std::endian::little)
    {
        const std::size_t Samples = Layout->Frames * Layout->Channels;
        // Source and target overlap whenever the samples are longer than the headers before them,
        // so memcpy would not do. With a 44-byte header, byte 44 moves to byte 0.
        std::memmove(Buffer.data(), Bytes + Layout->DataOffset, Samples * sizeof(std::int16_t));
        // Cuts off what is left behind the moved samples, such as the old tail and later chunks.
        Buffer.resize(Samples);
        Wave.Pcm = std::move(Buffer);
        return Wave;
    }
    // These formats decode into a second buffer, so the file's bytes and the samples are both in
    // memory until the return.
    DecodeSamples(Bytes, *Layout, Wave);
    return Wave;
}

bool SaveWaveFile(std::string_view Path, const FWaveData& Wave)
{
    const std::string Bytes = EncodeWaveFile(Wave);
    // An empty string means that the wave was refused, and nothing is written then. A valid wave
    // without samples still encodes to its 44 header bytes and is saved.
    return !Bytes.empty() && FFileHelper::SaveAtomically(Bytes, Path, EFileEncoding::Utf8);
}
