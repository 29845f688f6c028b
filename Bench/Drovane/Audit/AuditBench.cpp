// Cost of what an audit does inside one frame's tick (16.7 ms at 60 fps): saving its report with a long run's
// samples through the temporary file, and turning a master-mix recording into a 16-bit wave file on the disk.
// The target of each is below 8 ms.
#include "Drovane/Audit/KorvathAuditReport.h"
#include "Drovane/Audit/KorvathWavFile.h"
#include "Engine/Core/Json.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <stdlib.h>
#include <string>
#include <vector>

namespace
{
// A temporary folder of the benchmark's own, removed when it ends.
class FBenchFolder
{
public:
    FBenchFolder()
    {
        Path = (std::filesystem::temp_directory_path() / "DrovaneAuditBenchXXXXXX").string();
        if (mkdtemp(Path.data()) == nullptr)
        {
            Path.clear();
        }
    }
    ~FBenchFolder()
    {
        if (!Path.empty())
        {
            std::error_code Ignored;
            std::filesystem::remove_all(Path, Ignored);
        }
    }
    std::string Path;
};

// One sample of the multi-track audit's shape with a vehicle and an environment: its counters, a graphics
// diagnostics object and a weather record of about the size the game writes.
FJsonObject MultiTrackSample(int Index)
{
    FJsonObject Sample;
    Sample.SetStringField("phase", Index % 2 == 0 ? "Arrival" : "BeforeTravel");
    Sample.SetIntegerField("visit", Index / 4);
    Sample.SetStringField("map", "VehicleExhibition");
    Sample.SetNumberField("elapsedWallSeconds", 12.5 + Index * 3.25);
    Sample.SetIntegerField("vehicles", 1);
    Sample.SetIntegerField("environments", 1);
    Sample.SetIntegerField("huds", 1);
    Sample.SetIntegerField("playingEngineSounds", 1);
    Sample.SetIntegerField("playingEngineSoundsInOtherWorlds", 0);
    FJsonObject Graphics;
    for (int Key = 0; Key < 30; ++Key)
    {
        Graphics.SetNumberField("graphicsValue" + std::to_string(Key), Key * 0.37 + Index);
    }
    Sample.SetObjectField("graphics", Graphics);
    Sample.SetStringField("trackId", "exhibition");
    const char* Numbers[] = {"speedMps",
                             "distanceM",
                             "airKg",
                             "energyKwh",
                             "consumedKg",
                             "energyUsedKwh",
                             "springRate",
                             "glassTransmission",
                             "xM",
                             "yM",
                             "zM",
                             "publishedVerticalSpeedMps",
                             "physicsSpeedMps",
                             "physicsAngularSpeedRps",
                             "hour"};
    for (const char* Key : Numbers)
    {
        Sample.SetNumberField(Key, 0.1234567 * Index + 3.0);
    }
    Sample.SetIntegerField("gear", 0);
    Sample.SetBoolField("running", true);
    Sample.SetBoolField("flight", false);
    Sample.SetBoolField("analogClutch", true);
    Sample.SetBoolField("headlights", false);
    Sample.SetBoolField("menuOpen", false);
    Sample.SetBoolField("recording", false);
    Sample.SetIntegerField("faults", 0);
    Sample.SetBoolField("cycle", false);
    FJsonObject Weather;
    for (int Key = 0; Key < 20; ++Key)
    {
        Weather.SetNumberField("WeatherValue" + std::to_string(Key), Key * 1.5 + 0.25);
    }
    Sample.SetObjectField("weather", Weather);
    Sample.SetIntegerField("practiceRocks", 0);
    Sample.SetIntegerField("activeRouteLights", 12);
    Sample.SetBoolField("hasInfiniteApron", true);
    return Sample;
}

FJsonObject MultiTrackReport(int SampleCount)
{
    FJsonObject Report;
    Report.SetBoolField("completed", false);
    Report.SetBoolField("passed", false);
    Report.SetIntegerField("checks", 400);
    Report.SetIntegerField("failures", 0);
    std::vector<FJsonValue> Samples;
    for (int Index = 0; Index < SampleCount; ++Index)
    {
        Samples.push_back(FJsonValue::MakeObject(MultiTrackSample(Index)));
    }
    Report.SetArrayField("samples", std::move(Samples));
    Report.SetArrayField("problems", {});
    return Report;
}

void WriteReportWithSamples(benchmark::State& State)
{
    const FBenchFolder Folder;
    if (Folder.Path.empty())
    {
        State.SkipWithError("no temporary folder");
        return;
    }
    const FJsonObject Report = MultiTrackReport(static_cast<int>(State.range(0)));
    const std::string Path = Folder.Path + "/MultiTrackReport.json";
    for (auto _ : State)
    {
        if (!SaveKorvathAuditReport(Report, Path, false))
        {
            State.SkipWithError("the report could not be written");
            break;
        }
    }
}
// The text alone, without the disk.
void BuildReportTextWithSamples(benchmark::State& State)
{
    const FJsonObject Report = MultiTrackReport(static_cast<int>(State.range(0)));
    for (auto _ : State)
    {
        benchmark::DoNotOptimize(BuildKorvathAuditReportText(Report, false));
    }
}

// A recording of State.range(0) seconds of stereo at 48 kHz, the longest the soundtrack audit asks for: a tone
// with a little of everything a real mix holds (full scale, beyond it, silence).
void ConvertAndWriteRecording(benchmark::State& State)
{
    const FBenchFolder Folder;
    if (Folder.Path.empty())
    {
        State.SkipWithError("no temporary folder");
        return;
    }
    FRecordedAudio Recording;
    Recording.NumChannels = 2;
    Recording.SampleRate = 48000;
    const auto Frames = static_cast<std::size_t>(State.range(0) * Recording.SampleRate);
    Recording.Samples.resize(Frames * 2);
    for (std::size_t Frame = 0; Frame < Frames; ++Frame)
    {
        const float Value = 1.2f * std::sin(static_cast<float>(Frame) * 0.0575f);
        Recording.Samples[2 * Frame] = Value;
        Recording.Samples[2 * Frame + 1] = Frame % 480 == 0 ? 0.0f : -Value;
    }
    const std::string Path = Folder.Path + "/Track03_MusicOnly.wav";
    for (auto _ : State)
    {
        if (!SaveKorvathRecording(Path, Recording))
        {
            State.SkipWithError("the recording could not be written");
            break;
        }
    }
}
} // namespace

BENCHMARK(BuildReportTextWithSamples)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteReportWithSamples)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(ConvertAndWriteRecording)->Arg(5)->Unit(benchmark::kMillisecond);
