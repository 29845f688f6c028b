/*
 * Checks the wave file reader and writer against files built in memory. The helpers assemble a
 * RIFF file field by field, so tests can produce formats, odd chunks and truncated data that the
 * encoder is not asked for. Most tests go through the parser on bytes; the round trip and the last
 * test also go through a temporary folder, and the last one holds the file loader to the parser's
 * results.
 */
#include "Engine/Audio/WaveFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace
{
// Writes the lowest byte first, as RIFF requires, whatever the byte order of the machine:
// 0x01020304 becomes 04 03 02 01.
void PutU32(std::string& Out, std::uint32_t Value)
{
    for (int Shift = 0; Shift < 32; Shift += 8)
    {
        Out.push_back(static_cast<char>((Value >> Shift) & 0xFF));
    }
}

void PutU16(std::string& Out, std::uint16_t Value)
{
    Out.push_back(static_cast<char>(Value & 0xFF));
    Out.push_back(static_cast<char>(Value >> 8));
}

// A wave file of any format, with an optional extra chunk before "data".
std::string MakeWave(std::uint16_t Format, std::uint16_t Channels, std::uint32_t Rate, std::uint16_t Bits,
                     const std::string& Data, bool bExtraChunk = false)
{
    // The body starts at "WAVE" because the RIFF size counts from there, leaving out the "RIFF"
    // tag and the size field itself.
    std::string Body = "WAVE";
    Body += "fmt ";
    PutU32(Body, 16);
    PutU16(Body, Format);
    PutU16(Body, Channels);
    PutU32(Body, Rate);
    // Bytes per second, then bytes per frame below: two channels of 32 bits at 44100 Hz give
    // 352800 and 8.
    PutU32(Body, Rate * Channels * Bits / 8);
    PutU16(Body, static_cast<std::uint16_t>(Channels * Bits / 8));
    PutU16(Body, Bits);
    if (bExtraChunk)
    {
        Body += "LIST";
        // The size says 3 although four bytes follow, since RIFF does not count the pad byte. A
        // reader that skips by the size alone lands on the pad and misses the "data" tag.
        PutU32(Body, 3);
        Body += "abc";
        Body.push_back('\0'); // pad byte of an odd chunk
    }
    Body += "data";
    PutU32(Body, static_cast<std::uint32_t>(Data.size()));
    Body += Data;
    std::string File = "RIFF";
    PutU32(File, static_cast<std::uint32_t>(Body.size()));
    return File + Body;
}
} // namespace

TEST(WaveFile, SixteenBitWaveRoundTripsThroughAFile)
{
    FWaveData Wave;
    Wave.NumChannels = 2;
    Wave.SampleRate = 48000;
    Wave.Pcm = {0, -1, 32767, -32768, 1234, -4321};
    const std::string Bytes = EncodeWaveFile(Wave);
    // The 44 bytes are 12 for the RIFF header, 24 for the format chunk and 8 for the data chunk's
    // header, which puts the tags at 0, 12 and 36. Six samples of two bytes make the other 12.
    ASSERT_EQ(Bytes.size(), 44u + 12u);
    EXPECT_EQ(Bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(Bytes.substr(12, 4), "fmt ");
    EXPECT_EQ(Bytes.substr(36, 4), "data");

    const std::filesystem::path Folder =
        std::filesystem::temp_directory_path() / ("WaveFileTest_" + std::to_string(::getpid()));
    std::filesystem::create_directories(Folder);
    const std::string Path = (Folder / "RoundTrip.wav").string();
    ASSERT_TRUE(SaveWaveFile(Path, Wave));
    const std::optional<FWaveData> Loaded = LoadWaveFile(Path);
    // Removed before the loaded wave is checked, so a failure there leaves no folder behind.
    std::filesystem::remove_all(Folder);
    ASSERT_TRUE(Loaded.has_value());
    EXPECT_EQ(Loaded->NumChannels, 2);
    EXPECT_EQ(Loaded->SampleRate, 48000);
    EXPECT_EQ(Loaded->Pcm, Wave.Pcm);
    EXPECT_EQ(Loaded->GetNumFrames(), 3);
    EXPECT_DOUBLE_EQ(Loaded->GetDuration(), 3.0 / 48000.0);
    EXPECT_FALSE(Loaded->bLooping);
}

TEST(WaveFile, LoopFlagTravelsInASamplerChunkAfterTheData)
{
    FWaveData Wave;
    Wave.NumChannels = 1;
    Wave.SampleRate = 22050;
    Wave.Pcm = {5, 6, 7};
    Wave.bLooping = true;
    const std::string Bytes = EncodeWaveFile(Wave);
    // Three mono samples take 6 bytes. The sampler chunk takes 68: 8 for its header, 36 for its
    // fixed fields and 24 for one loop.
    ASSERT_EQ(Bytes.size(), 44u + 6u + 68u);
    EXPECT_EQ(Bytes.substr(44 + 6, 4), "smpl");
    const std::optional<FWaveData> Parsed = ParseWaveFile(Bytes);
    ASSERT_TRUE(Parsed.has_value());
    EXPECT_TRUE(Parsed->bLooping);
    EXPECT_EQ(Parsed->Pcm, Wave.Pcm);
    EXPECT_EQ(Parsed->SampleRate, 22050);
}

TEST(WaveFile, OtherSampleFormatsReadAsSixteenBits)
{
    std::string Float32(8, '\0');
    const float FloatSamples[2] = {0.5f, -2.0f};
    std::memcpy(Float32.data(), FloatSamples, sizeof(FloatSamples));
    struct FCase
    {
        const char* Name;
        std::string File;
        std::vector<std::int16_t> Expected;
    };
    // Eight-bit samples are centred on 128 and scaled by 256, so 0xFF gives 127 * 256 = 32512. The
    // 24-bit bytes 11 34 12 are 0x123411 and lose the lowest byte. In the last case a frame is
    // four bytes, so the fifth byte is dropped. The strings are given explicit lengths because a
    // plain literal would end at its first zero byte.
    const FCase Cases[] = {
        {"8-bit unsigned", MakeWave(1, 1, 8000, 8, std::string("\x80\xFF\x00", 3)), {0, 32512, -32768}},
        {"24-bit keeps the top bytes",
         MakeWave(1, 1, 8000, 24, std::string("\x11\x34\x12\xFF\xFF\xFF", 6)),
         {0x1234, -1}},
        {"32-bit float clamps", MakeWave(3, 2, 44100, 32, Float32), {16384, -32767}},
        {"unknown chunk skipped", MakeWave(1, 1, 8000, 16, std::string("\x01\x00", 2), true), {1}},
        {"data cut at the last whole frame", MakeWave(1, 2, 8000, 16, std::string("\x01\x00\x02\x00\x03", 5)), {1, 2}},
    };
    for (const FCase& Case : Cases)
    {
        const std::optional<FWaveData> Wave = ParseWaveFile(Case.File);
        ASSERT_TRUE(Wave.has_value()) << Case.Name;
        EXPECT_EQ(Wave->Pcm, Case.Expected) << Case.Name;
    }
}

TEST(WaveFile, RefusesWhatIsNotASupportedWave)
{
    std::string NoData = MakeWave(1, 1, 8000, 16, "");
    // Cuts off the tag and size of the empty data chunk, so the file ends after its format chunk.
    NoData.resize(NoData.size() - 8);
    struct FCase
    {
        const char* Name;
        std::string File;
    };
    const FCase Cases[] = {
        {"empty", ""},
        {"not riff", "RIFX\x04\x00\x00\x00WAVE"},
        {"no data chunk", NoData},
        {"compressed format", MakeWave(2, 1, 8000, 4, "ab")},
        {"12-bit pcm", MakeWave(1, 1, 8000, 12, "ab")},
        {"no channels", MakeWave(1, 0, 8000, 16, "ab")},
        {"rate too low", MakeWave(1, 1, 10, 16, "ab")},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_FALSE(ParseWaveFile(Case.File).has_value()) << Case.Name;
    }
    FWaveData Ragged;
    Ragged.NumChannels = 2;
    Ragged.SampleRate = 48000;
    // Three samples do not fill whole stereo frames. The encoder reports that with an empty result
    // instead of writing a partial frame.
    Ragged.Pcm = {1, 2, 3};
    EXPECT_TRUE(EncodeWaveFile(Ragged).empty());
}

TEST(WaveFile, FloatSamplesConvertWithClampAndRounding)
{
    struct FCase
    {
        float Sample;
        std::int16_t Expected;
    };
    // The scale is 32767 on both sides, so -1 gives -32767 and -32768 is not reached. Half gives
    // 16383.5, which rounds to 16384.
    const FCase Cases[] = {{1.0f, 32767}, {-1.0f, -32767}, {0.0f, 0}, {2.0f, 32767}, {-3.0f, -32767}, {0.5f, 16384}};
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(FloatToPcm16(Case.Sample), Case.Expected) << Case.Sample;
    }
}

// Loading a file gives what parsing its bytes gives, for every format and for what is refused; a 16-bit wave is
// decoded in the buffer the file was read into, so it never holds more than the file's size.
TEST(WaveFile, LoadingAFileReadsWhatParsingItsBytesReads)
{
    FWaveData Looping;
    Looping.NumChannels = 2;
    Looping.SampleRate = 44100;
    Looping.Pcm = {1, -2, 300, -32768, 32767, 0};
    Looping.bLooping = true;
    // A second format chunk, stereo at 8 bits, is appended after the data. Under it the four data
    // bytes would be four samples; under the first they are two, 1 and 0x0102.
    std::string FormatAfterData = MakeWave(1, 1, 8000, 16, std::string("\x01\x00\x02\x01", 4));
    FormatAfterData += "fmt ";
    PutU32(FormatAfterData, 16);
    PutU16(FormatAfterData, 1);
    PutU16(FormatAfterData, 2);
    PutU32(FormatAfterData, 8000);
    PutU32(FormatAfterData, 8000);
    PutU16(FormatAfterData, 2);
    PutU16(FormatAfterData, 8);
    struct FCase
    {
        const char* Name;
        std::string File;
    };
    const FCase Cases[] = {
        {"16-bit with a sampler chunk", EncodeWaveFile(Looping)},
        {"16-bit after an odd chunk", MakeWave(1, 1, 8000, 16, std::string("\x01\x00\xFF\x7F", 4), true)},
        {"16-bit cut at the last whole frame", MakeWave(1, 2, 8000, 16, std::string("\x01\x00\x02\x00\x03", 5))},
        {"a format chunk after the data", FormatAfterData},
        {"8-bit", MakeWave(1, 1, 8000, 8, std::string("\x80\xFF\x00", 3))},
        {"24-bit", MakeWave(1, 1, 8000, 24, std::string("\x11\x34\x12\xFF\xFF\xFF", 6))},
        {"empty", ""},
        {"no channels", MakeWave(1, 0, 8000, 16, "ab")},
    };
    const std::filesystem::path Folder =
        std::filesystem::temp_directory_path() / ("WaveFileLoadTest_" + std::to_string(::getpid()));
    std::filesystem::create_directories(Folder);
    for (const FCase& Case : Cases)
    {
        const std::filesystem::path Path = Folder / "Case.wav";
        {
            // The temporary stream is destroyed at the end of this statement, which flushes and
            // closes the file before it is loaded.
            std::ofstream(Path, std::ios::binary | std::ios::trunc) << Case.File;
        }
        const std::optional<FWaveData> Parsed = ParseWaveFile(Case.File);
        const std::optional<FWaveData> Loaded = LoadWaveFile(Path.string());
        ASSERT_EQ(Loaded.has_value(), Parsed.has_value()) << Case.Name;
        // Both sides refused the file, so there is nothing more to compare.
        if (!Parsed)
        {
            continue;
        }
        EXPECT_EQ(Loaded->NumChannels, Parsed->NumChannels) << Case.Name;
        EXPECT_EQ(Loaded->SampleRate, Parsed->SampleRate) << Case.Name;
        EXPECT_EQ(Loaded->bLooping, Parsed->bLooping) << Case.Name;
        EXPECT_EQ(Loaded->Pcm, Parsed->Pcm) << Case.Name;
        // The extra byte lets a buffer of whole samples round up an odd file size: the truncated
        // 16-bit file has 49 bytes and fits in 25 samples, or 50 bytes.
        EXPECT_LE(Loaded->Pcm.capacity() * sizeof(std::int16_t), Case.File.size() + 1) << Case.Name;
    }
    EXPECT_EQ(ParseWaveFile(FormatAfterData)->Pcm, (std::vector<std::int16_t>{1, 0x0102}))
        << "the samples are read in the format in force at the data chunk";
    EXPECT_FALSE(LoadWaveFile((Folder / "Missing.wav").string()).has_value());
    EXPECT_FALSE(LoadWaveFile(Folder.string()).has_value()) << "a folder is not a file";
    std::filesystem::remove_all(Folder);
}
