/*
 * Checks how the settings record is read from and written to its JSON file. Loading starts from
 * the defaults, takes over keys whose values convert to the right type, and pulls numbers into
 * range; a file that cannot be used leaves the caller's record alone. Saving is checked for its
 * byte layout, for reading back equal and for replacing the old file in one move. The tests work
 * in a folder of their own, and the path test also goes through the global command line.
 */
#include "Drovane/Vehicle/KorvathRcsSettingsFile.h"
#include "Drovane/Vehicle/KorvathVehicleSwitches.h"

#include "Engine/Core/CommandLine.h"
#include "Engine/Core/FileHelper.h"
#include "Engine/Core/Paths.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Gives a test its own folder, named after the process id and the test, so that test processes
// running side by side do not touch each other's files.
class KorvathRcsSettingsFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Folder =
            (std::filesystem::temp_directory_path() / ("drovane-rcs-file-" + std::to_string(::getpid()) + "-" +
                                                       ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                .string();
        std::filesystem::create_directories(Folder);
    }
    void TearDown() override
    {
        // The command line is global, so a switch set by one test would otherwise reach the next.
        FCommandLine::Set("");
        // The overload with an error code does not throw, so a failed cleanup cannot end the run.
        std::error_code Ignored;
        std::filesystem::remove_all(Folder, Ignored);
    }

    std::string WriteFile(const std::string& Name, std::string_view Text) const
    {
        const std::string Path = FPaths::Combine(Folder, Name);
        EXPECT_TRUE(FFileHelper::SaveStringToFile(Text, Path, EFileEncoding::Utf8));
        return Path;
    }

    // Binary mode keeps the byte order mark and the CR LF pairs as they are on disk.
    static std::string ReadBytes(const std::string& Path)
    {
        std::ifstream Stream(Path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>());
    }

    std::string Folder;
};

// Settings that differ from the defaults in every field, so a field the reader or the writer misses shows.
FKorvathRcsSettings MakeChanged()
{
    // The values also have to lie inside the ranges the loader enforces, because the round trip
    // expects them back unchanged. The regulator pressure, for example, stays above the cut-off:
    // 45 against 30.
    FKorvathRcsSettings S;
    S.Installed = true;
    S.AngularDamping = false;
    S.AutoRecharge = false;
    S.InvertPitch = true;
    S.FastRecharge = false;
    S.PitchInertiaCompensation = false;
    S.PitchAuthority = 1.25;
    S.FastRechargeSeconds = 2.5;
    S.AirCapacityKg = 150.5;
    S.DryMassKg = 95.25;
    S.VerticalThrustN = 12000.0;
    S.HorizontalThrustN = 2500.0;
    S.ExhaustVelocity = 600.0;
    S.ValveSeconds = 0.03;
    S.MaximumFlowKgS = 120.0;
    S.FullPressureBar = 350.0;
    S.CutoffPressureBar = 30.0;
    S.RegulatorPressureBar = 45.0;
    S.ReserveFraction = 0.3;
    S.CompressorPowerKw = 40.0;
    S.CompressorEfficiency = 0.6;
    S.EnergyCapacityKwh = 0.1;
    S.AngularResponse = 7.5;
    S.ModeButton = 1;
    return S;
}
} // namespace

TEST_F(KorvathRcsSettingsFile, KeysOverrideTheDefaultsOnlyWithValuesOfTheirType)
{
    struct FCase
    {
        const char* Name;
        const char* Text;
        std::function<void(FKorvathRcsSettings&)> Expect; // applied to the defaults
    };
    // ModeButton is cut to a whole number and held between 0 and 2: 1.9 gives 1, 7 gives 2 and -1
    // gives 0. 1e12 must also give 2, so the value has to be bounded before it is narrowed to 32
    // bits. Text that holds a finite number is accepted, but a boolean, null or other text leaves
    // the default in place.
    const FCase Cases[] = {
        {"installed only", R"({"Installed": true})", [](FKorvathRcsSettings& S) { S.Installed = true; }},
        {"cut-off above its bound", R"({"CutoffPressureBar": 150})",
         [](FKorvathRcsSettings& S)
         {
             // 150 is cut to 120, and the regulator pressure then follows to 121 so that it stays
             // above the cut-off.
             S.CutoffPressureBar = 120.0;
             S.RegulatorPressureBar = 121.0;
         }},
        {"full below its range", R"({"FullPressureBar": 30})",
         [](FKorvathRcsSettings& S) { S.FullPressureBar = 50.0; }},
        {"numeric text", R"({"DryMassKg": "120"})", [](FKorvathRcsSettings& S) { S.DryMassKg = 120.0; }},
        {"wrong types", R"({"Installed": "yes", "DryMassKg": true, "ModeButton": "one", "AirCapacityKg": null})",
         [](FKorvathRcsSettings&) {}},
        {"non-finite text", R"({"DryMassKg": "nan", "ModeButton": "inf"})", [](FKorvathRcsSettings&) {}},
        {"button 7", R"({"ModeButton": 7})", [](FKorvathRcsSettings& S) { S.ModeButton = 2; }},
        {"button -1", R"({"ModeButton": -1})", [](FKorvathRcsSettings& S) { S.ModeButton = 0; }},
        {"button 1.9", R"({"ModeButton": 1.9})", [](FKorvathRcsSettings& S) { S.ModeButton = 1; }},
        {"button beyond 32 bits", R"({"ModeButton": 1e12})", [](FKorvathRcsSettings& S) { S.ModeButton = 2; }},
        {"button far below", R"({"ModeButton": -1e300})", [](FKorvathRcsSettings& S) { S.ModeButton = 0; }},
        {"schema ignored", R"({"schemaVersion": 99, "PitchAuthority": 5})",
         [](FKorvathRcsSettings& S) { S.PitchAuthority = 2.0; }},
    };
    for (const FCase& Case : Cases)
    {
        const std::string Path = WriteFile("Rcs.json", Case.Text);
        // Loading into a record full of other values shows that keys absent from the file go back
        // to their defaults instead of keeping what the caller had.
        FKorvathRcsSettings Loaded = MakeChanged();
        ASSERT_EQ(LoadRcsSettingsFile(Path, Loaded), EKorvathSettingsFileLoad::Loaded) << Case.Name;
        FKorvathRcsSettings Expected;
        Case.Expect(Expected);
        EXPECT_TRUE(Loaded == Expected) << Case.Name;
    }
}

TEST_F(KorvathRcsSettingsFile, UnusableFilesChangeNothing)
{
    struct FCase
    {
        const char* Name;
        const char* Text; // nullptr: no file at all
        EKorvathSettingsFileLoad Result;
    };
    // NotRead is for a file that could not be read at all. An empty file was read but holds no
    // object, so it counts as Invalid, as does valid JSON whose root is an array.
    const FCase Cases[] = {
        {"missing file", nullptr, EKorvathSettingsFileLoad::NotRead},
        {"not JSON", "Installed = true", EKorvathSettingsFileLoad::Invalid},
        {"truncated object", R"({"Installed": true,)", EKorvathSettingsFileLoad::Invalid},
        {"array root", R"([{"Installed": true}])", EKorvathSettingsFileLoad::Invalid},
        {"empty file", "", EKorvathSettingsFileLoad::Invalid},
    };
    for (const FCase& Case : Cases)
    {
        const std::string Path =
            Case.Text != nullptr ? WriteFile("case.json", Case.Text) : FPaths::Combine(Folder, "absent.json");
        // Starting from changed values exposes a loader that resets the record to its defaults
        // before it finds out that the file is unusable.
        FKorvathRcsSettings Settings = MakeChanged();
        EXPECT_EQ(LoadRcsSettingsFile(Path, Settings), Case.Result) << Case.Name;
        EXPECT_TRUE(Settings == MakeChanged()) << Case.Name;
    }
}

TEST_F(KorvathRcsSettingsFile, SavedFileHasTheMarkTheKeyOrderAndCrLfAndReadsBackEqual)
{
    const FKorvathRcsSettings Original = MakeChanged();
    // Neither of the two folders exists yet, so the save has to create them.
    const std::string Path = FPaths::Combine(Folder, "Nested/Folder/Rcs.json");
    ASSERT_TRUE(SaveRcsSettingsFile(Path, Original));

    const std::string Raw = ReadBytes(Path);
    // These three bytes are the UTF-8 byte order mark.
    ASSERT_EQ(Raw.substr(0, 3), "\xEF\xBB\xBF");
    for (std::size_t Index = 0; Index < Raw.size(); ++Index)
    {
        if (Raw[Index] == '\n')
        {
            ASSERT_TRUE(Index > 0 && Raw[Index - 1] == '\r') << "bare LF at byte " << Index;
        }
    }
    // The raw text still begins with the mark, so the parser has to accept it.
    const std::optional<FJsonObject> Object = FJson::ParseObject(Raw);
    ASSERT_TRUE(Object.has_value());
    const std::vector<std::string> Keys = {
        "schemaVersion",     "AirCapacityKg",        "DryMassKg",
        "VerticalThrustN",   "HorizontalThrustN",    "ExhaustVelocity",
        "ValveSeconds",      "MaximumFlowKgS",       "FullPressureBar",
        "CutoffPressureBar", "RegulatorPressureBar", "ReserveFraction",
        "CompressorPowerKw", "CompressorEfficiency", "EnergyCapacityKwh",
        "AngularResponse",   "FastRechargeSeconds",  "PitchAuthority",
        "Installed",         "AngularDamping",       "AutoRecharge",
        "InvertPitch",       "FastRecharge",         "PitchInertiaCompensation",
        "ModeButton",
    };
    // The keys are compared as an ordered list: the schema version first, then the 24 settings. A
    // new setting needs its place here and a value in MakeChanged.
    EXPECT_EQ(Object->GetKeys(), Keys);
    std::int32_t Schema = 0;
    EXPECT_TRUE(Object->TryGetInt32Field("schemaVersion", Schema));
    EXPECT_EQ(Schema, 4);

    // This record starts from the defaults, and the saved one differs from them in every field, so
    // a key the loader skips makes the comparison fail.
    FKorvathRcsSettings Loaded;
    ASSERT_EQ(LoadRcsSettingsFile(Path, Loaded), EKorvathSettingsFileLoad::Loaded);
    EXPECT_TRUE(Loaded == Original);
}

TEST_F(KorvathRcsSettingsFile, DefaultRecordIsWrittenInTheFileLayout)
{
    std::string Golden;
    ASSERT_EQ(FFileHelper::LoadFileToString(Golden, DROVANE_FIXTURES_DIR "/Drovane/RcsDefaults.json"),
              EFileReadStatus::Ok);
    // The whole text is compared, so a change to a default value, the key order or the number
    // format has to be made in the fixture as well.
    EXPECT_EQ(WriteRcsSettingsText(FKorvathRcsSettings()), Golden);
}

TEST_F(KorvathRcsSettingsFile, PathSwitchNamesTheFileAsItStands)
{
    struct FCase
    {
        const char* Name;
        std::string CommandLine;
        std::string Path;
    };
    // A switch with no value counts as not given and falls back to the file under the saved
    // folder. An explicit relative path is returned unchanged and is not joined to that folder.
    const FCase Cases[] = {
        {"default", "-SavedDir=" + Folder, Folder + "/Configuration/Rcs.json"},
        {"empty switch", "-SavedDir=" + Folder + " KorvathRcsConfigurationPath=", Folder + "/Configuration/Rcs.json"},
        {"explicit", "-SavedDir=" + Folder + " KorvathRcsConfigurationPath=relative/Kit.json", "relative/Kit.json"},
    };
    for (const FCase& Case : Cases)
    {
        FCommandLine::Set(Case.CommandLine);
        EXPECT_EQ(GetRcsConfigurationPath(ReadKorvathVehicleSwitches().Files.RcsConfigurationPath), Case.Path)
            << Case.Name;
    }
}

TEST_F(KorvathRcsSettingsFile, SaveReplacesTheFileInsteadOfRewritingIt)
{
    // A second name for the old file keeps the old bytes only if the save wrote a new file and moved it into place;
    // a save that truncated and rewrote the file would change both names at once.
    const std::string Path = WriteFile("Rcs.json", R"({"Installed": true})");
    const std::string Other = FPaths::Combine(Folder, "Previous.json");
    std::filesystem::create_hard_link(Path, Other);
    ASSERT_TRUE(SaveRcsSettingsFile(Path, MakeChanged()));
    EXPECT_EQ(ReadBytes(Other), R"({"Installed": true})");

    // A target that cannot be replaced is reported, and leaves no temporary file behind.
    const std::string Blocked = FPaths::Combine(Folder, "Blocked.json");
    // A folder that is not empty cannot be replaced by moving a file onto it, which forces the
    // save to fail at its last step.
    std::filesystem::create_directories(Blocked + "/inside");
    EXPECT_FALSE(SaveRcsSettingsFile(Blocked, FKorvathRcsSettings()));
    std::size_t Entries = 0;
    // The iterator does not descend, so the folder inside Blocked.json is not counted, while a
    // leftover temporary file beside the target would be.
    for ([[maybe_unused]] const auto& Entry : std::filesystem::directory_iterator(Folder))
    {
        ++Entries;
    }
    EXPECT_EQ(Entries, 3u); // Rcs.json, Previous.json and the folder in the way
}
