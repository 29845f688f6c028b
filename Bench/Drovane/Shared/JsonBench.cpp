// Cost of loading a settings file that a player or a tool has padded with many members: the parse of its text
// alone, and the whole load of Language.json (read from disk, parsed, its two members looked up).
#include "Drovane/Shared/KorvathLocalization.h"
#include "Engine/Core/FileHelper.h"
#include "Engine/Core/Json.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <stdlib.h>
#include <string>

namespace
{
// A valid Language.json of Members members: the two it needs first, then distinct unknown keys with numbers and
// strings, in the writer's layout.
std::string PaddedSettingsText(std::int64_t Members)
{
    FJsonObject Root;
    Root.SetIntegerField("schemaVersion", 1);
    Root.SetStringField("language", "es");
    std::string Text = FFileHelper::NormalizeLineEndingsToCrlf(FJson::Write(Root));
    Text.resize(Text.size() - 3); // reopen the object before its closing "\r\n}"
    char Member[64];
    for (std::int64_t Index = 2; Index < Members; ++Index)
    {
        if (Index % 2 == 0)
        {
            std::snprintf(Member, sizeof(Member), ",\r\n\t\"member%07lld\": %lld.25", static_cast<long long>(Index),
                          static_cast<long long>(Index));
        }
        else
        {
            std::snprintf(Member, sizeof(Member), ",\r\n\t\"member%07lld\": \"text %lld\"",
                          static_cast<long long>(Index), static_cast<long long>(Index));
        }
        Text += Member;
    }
    return Text + "\r\n}";
}

void ParseSettingsText(benchmark::State& State)
{
    const std::string Text = PaddedSettingsText(State.range(0));
    for (auto _ : State)
    {
        std::optional<FJsonObject> Object = FJson::ParseObject(Text);
        if (!Object || Object->Num() != static_cast<std::size_t>(State.range(0)))
        {
            State.SkipWithError("the padded text did not parse whole");
            break;
        }
        benchmark::DoNotOptimize(Object);
    }
    State.SetComplexityN(State.range(0));
    State.SetBytesProcessed(State.iterations() * static_cast<std::int64_t>(Text.size()));
}

void LoadLanguageSettingsFile(benchmark::State& State)
{
    std::string Folder = (std::filesystem::temp_directory_path() / "DrovaneJsonBenchXXXXXX").string();
    if (mkdtemp(Folder.data()) == nullptr)
    {
        State.SkipWithError("no temporary folder");
        return;
    }
    const std::string Path = Folder + "/Language.json";
    if (!FFileHelper::SaveAtomically(PaddedSettingsText(State.range(0)), Path))
    {
        State.SkipWithError("the settings file could not be written");
    }
    for (auto _ : State)
    {
        const FKorvathLanguageSetting Setting = ReadLanguageSetting(Path, std::nullopt);
        if (Setting.LoadStatus != "loaded")
        {
            State.SkipWithError("the padded file was refused");
            break;
        }
        benchmark::DoNotOptimize(Setting);
    }
    State.SetComplexityN(State.range(0));
    std::error_code Ignored;
    std::filesystem::remove_all(Folder, Ignored);
}
} // namespace

BENCHMARK(ParseSettingsText)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(LoadLanguageSettingsFile)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
