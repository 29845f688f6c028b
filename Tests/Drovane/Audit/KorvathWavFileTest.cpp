/*
 * Checks how recorded float samples become 16-bit integers and how a whole recording becomes a WAV
 * file. The conversion is tested first by chosen values, then against a slower reference formula
 * over a dense sweep of floats. The file test reads the written bytes back and decodes the header
 * and samples itself, so it does not lean on the writer's own code.
 */
#include "Drovane/Audit/KorvathWavFile.h"

#include "Engine/Core/FileHelper.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace
{
// The file's bytes exactly as written.
std::string ReadBytes(const std::filesystem::path& Path)
{
    std::ifstream File(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
}
// Builds the value from the highest byte down, so it reads little-endian data on any host: 80 BB
// 00 00 becomes 0xBB80 = 48000. The unsigned cast keeps bytes from 0x80 up from being
// sign-extended into the higher bits.
std::uint32_t ReadU32(const std::string& Bytes, std::size_t At)
{
    std::uint32_t Value = 0;
    for (int Byte = 3; Byte >= 0; --Byte)
    {
        Value = (Value << 8) | static_cast<unsigned char>(Bytes[At + static_cast<std::size_t>(Byte)]);
    }
    return Value;
}

std::uint16_t ReadU16(const std::string& Bytes, std::size_t At)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(Bytes[At]) |
                                      (static_cast<unsigned char>(Bytes[At + 1]) << 8));
}
} // namespace

TEST(KorvathWavFile, SamplesBecomeSixteenBitsSymmetricallyAndNonFiniteOnesBecomeSilence)
{
    struct FCase
    {
        const char* Name;
        float Sample;
        std::int16_t Expected;
    };
    const float Infinity = std::numeric_limits<float>::infinity();
    // Negative full scale is -32767, so the lowest 16-bit value, -32768, is not produced even by
    // samples that clamp.
    const FCase Cases[] = {
        {"full scale", 1.0f, 32767},
        {"negative full scale", -1.0f, -32767},
        {"zero", 0.0f, 0},
        {"negative zero", -0.0f, 0},
        {"NaN", std::numeric_limits<float>::quiet_NaN(), 0},
        {"plus infinity", Infinity, 0},
        {"minus infinity", -Infinity, 0},
        {"over full scale clamps", 1.7f, 32767},
        {"under full scale clamps", -3.0f, -32767},
        // 32767.5 and -32766.5 are ties: to even, then halved.
        {"half", 0.5f, 16384},
        {"minus half", -0.5f, -16383},
        {"smallest step up", 1.0f / 32767.0f, 1},
        {"smallest step down", -1.0f / 32767.0f, -1},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(ConvertKorvathRecordedSample(Case.Sample), Case.Expected) << Case.Name;
    }
}

TEST(KorvathWavFile, ConversionRoundsLikeTheLibraryRoundingToNearestEvenAcrossTheWholeRange)
{
    // Scales to twice the 16-bit range, adds a half, rounds ties to even and halves with a shift
    // that rounds down. For 1.0 that is 65534.5, then 65534, then 32767. The step through 32 bits
    // is needed because the doubled value does not fit in 16. The tie rule relies on the default
    // floating-point rounding mode.
    const auto Reference = [](float Sample)
    {
        const double Scaled = static_cast<double>(std::clamp(Sample, -1.0f, 1.0f)) * 65534.0 + 0.5;
        return static_cast<std::int16_t>(static_cast<std::int32_t>(std::nearbyint(Scaled)) >> 1);
    };
    std::vector<float> Samples;
    // Every 61st float up to 1.25, and every multiple of 2^-16 in [0, 1.25], where the offset makes ties.
    std::uint32_t Top = 0;
    const float Limit = 1.25f;
    std::memcpy(&Top, &Limit, sizeof(Top));
    // Bit patterns of positive floats rise with their value, so counting patterns walks from zero
    // through the tiniest floats up to 1.25, about 17.5 million samples. Values above 1 exercise
    // the clamp.
    for (std::uint32_t Pattern = 0; Pattern <= Top; Pattern += 61)
    {
        float Sample = 0.0f;
        std::memcpy(&Sample, &Pattern, sizeof(Sample));
        Samples.push_back(Sample);
    }
    for (int Step = 0; Step <= 5 * 16384; ++Step)
    {
        Samples.push_back(static_cast<float>(Step) / 65536.0f);
    }
    for (const float Sample : Samples)
    {
        // ASSERT stops at the first mismatch, which keeps a broken conversion from printing
        // millions of failures.
        ASSERT_EQ(ConvertKorvathRecordedSample(Sample), Reference(Sample)) << Sample;
        ASSERT_EQ(ConvertKorvathRecordedSample(-Sample), Reference(-Sample)) << -Sample;
    }
}

TEST(KorvathWavFile, RecordingIsWrittenAsCanonicalSixteenBitPcmThatReplacesTheOldFile)
{
    // The process id in the name keeps test programs running at the same time out of each other's
    // folder.
    const std::filesystem::path Folder =
        std::filesystem::temp_directory_path() / ("drovane-wav-" + std::to_string(::getpid()));
    std::filesystem::remove_all(Folder);
    std::filesystem::create_directories(Folder);
    const std::string Path = (Folder / "Track03_MusicOnly.wav").string();
    ASSERT_TRUE(FFileHelper::SaveStringToFile("an older, longer file that must not survive the write", Path,
                                              EFileEncoding::Utf8));

    FRecordedAudio Recording;
    Recording.NumChannels = 2;
    Recording.SampleRate = 48000;
    Recording.Samples = {0.0f, 1.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), 0.25f, -0.25f};
    ASSERT_TRUE(SaveKorvathRecording(Path, Recording));

    const std::string Bytes = ReadBytes(Path);
    // 44 header bytes plus six samples of two bytes. The reads below index up to byte 55, so a
    // wrong size must end the test here.
    ASSERT_EQ(Bytes.size(), 44u + 12u);
    EXPECT_EQ(Bytes.substr(0, 4), "RIFF");
    // The RIFF size leaves out the first 8 bytes of the file: 56 - 8 = 48.
    EXPECT_EQ(ReadU32(Bytes, 4), 36u + 12u);
    EXPECT_EQ(Bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(ReadU32(Bytes, 16), 16u);    // fmt chunk size
    EXPECT_EQ(ReadU16(Bytes, 20), 1u);     // PCM
    EXPECT_EQ(ReadU16(Bytes, 22), 2u);     // channels
    EXPECT_EQ(ReadU32(Bytes, 24), 48000u); // rate
    EXPECT_EQ(ReadU32(Bytes, 28), 48000u * 4u);
    EXPECT_EQ(ReadU16(Bytes, 32), 4u);  // block align
    EXPECT_EQ(ReadU16(Bytes, 34), 16u); // bits
    EXPECT_EQ(Bytes.substr(36, 4), "data");
    EXPECT_EQ(ReadU32(Bytes, 40), 12u);
    // The NaN sample is stored as silence. For -0.25 the doubled value is -16383.5 + 0.5 = -16383,
    // and halving downward gives -8192, the mirror of 8192.
    const std::int16_t Expected[] = {0, 32767, -32767, 0, 8192, -8192};
    for (std::size_t Index = 0; Index < 6; ++Index)
    {
        EXPECT_EQ(static_cast<std::int16_t>(ReadU16(Bytes, 44 + 2 * Index)), Expected[Index]) << "sample " << Index;
    }

    // A recording without a usable layout writes nothing and keeps the file that is there.
    FRecordedAudio Empty;
    EXPECT_FALSE(SaveKorvathRecording(Path, Empty));
    FRecordedAudio Ragged = Recording;
    // Five samples cannot be split evenly between two channels.
    Ragged.Samples.pop_back();
    EXPECT_FALSE(SaveKorvathRecording(Path, Ragged));
    // Identical bytes show that both refusals came before the existing file was touched.
    EXPECT_EQ(ReadBytes(Path), Bytes);
    std::filesystem::remove_all(Folder);
}
