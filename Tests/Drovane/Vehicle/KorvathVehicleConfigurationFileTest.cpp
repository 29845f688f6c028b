/*
 * Checks how a vehicle's settings go to disk and come back: which keys a load applies, what it
 * resets or corrects, which files it turns down, and how a save lays out and replaces its file.
 * The fixture gives each test a temporary folder of its own, and the tests put their files there.
 * The load tests compare a start record that differs from the defaults with an expected record
 * built by hand, so both a missing change and an unwanted one show up. The save tests look at the
 * stored bytes and at the folder as well as at the values loaded back. One test only works out the
 * file's location from the command line and needs no file.
 */
#include "Drovane/Vehicle/KorvathVehicleConfigurationFile.h"
#include "Drovane/Vehicle/KorvathVehicleSwitches.h"

#include "Engine/Core/CommandLine.h"
#include "Engine/Core/FileHelper.h"
#include "Engine/Core/Paths.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{
class KorvathVehicleConfigurationFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process number and the test name make the folder unique, so tests running at the
        // same time in several processes do not overwrite each other's case.json.
        Folder =
            (std::filesystem::temp_directory_path() / ("drovane-vehicle-file-" + std::to_string(::getpid()) + "-" +
                                                       ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                .string();
        std::filesystem::create_directories(Folder);
    }
    void TearDown() override
    {
        // The command line is global to the process. The location test leaves its last switches
        // set, and they would carry over into whichever test runs next.
        FCommandLine::Set("");
        std::error_code Ignored;
        // With an error code the removal reports a failure instead of throwing, so a folder that
        // cannot be deleted does not fail a test that has already passed.
        std::filesystem::remove_all(Folder, Ignored);
    }

    // Returns the path even when the write failed, because a fatal ASSERT can't be used in a
    // function that returns a value. The EXPECT still marks the test as failed. An existing file
    // of the same name is replaced, which lets the case tables reuse case.json.
    std::string WriteFile(const std::string& Name, std::string_view Text) const
    {
        const std::string Path = FPaths::Combine(Folder, Name);
        EXPECT_TRUE(FFileHelper::SaveStringToFile(Text, Path, EFileEncoding::Utf8));
        return Path;
    }

    std::string Folder;
};

// A starting point that differs from the defaults where the loader resets or copies: front axle driven, glass
// not at 0.5, a rear suspension unlike the front one, analogue clutch on.
FKorvathVehicleFileContents MakeStart()
{
    FKorvathVehicleFileContents Start;
    FKorvathVehicleConfiguration& C = Start.Configuration;
    C.TwoWheelDriveAxle = 1;
    C.RearSpringRate = 61000.0;
    C.RearCompressionDamping = 3100.0;
    C.RearReboundDamping = 5100.0;
    C.RearRestLength = 0.5;
    C.RearMaxCompression = 0.2;
    C.RearMaxDroop = 0.1;
    C.RearAntiRollRate = 4000.0;
    Start.GlassLightTransmission = 0.3f;
    Start.AnalogClutch = true;
    return Start;
}

// Has to run after the front values are final, since it copies what they hold at that moment. A
// new rear suspension field needs a line here and a differing value in MakeStart, or the load test
// won't notice that it isn't copied.
void CopyFrontToRear(FKorvathVehicleConfiguration& C)
{
    C.RearSpringRate = C.SpringRate;
    C.RearCompressionDamping = C.CompressionDamping;
    C.RearReboundDamping = C.ReboundDamping;
    C.RearRestLength = C.RestLength;
    C.RearMaxCompression = C.MaxCompression;
    C.RearMaxDroop = C.MaxDroop;
    C.RearAntiRollRate = C.AntiRollRate;
}

// What every successful load does to the start: glass back to 0.5 unless given, rear axle unless "Front" is given,
// rear suspension from the front unless given.
void CommonLoadEffects(FKorvathVehicleFileContents& Expected)
{
    // AnalogClutch is left out on purpose: a file without that key keeps the start's true, while
    // the glass value goes from 0.3 back to 0.5.
    Expected.GlassLightTransmission = 0.5f;
    Expected.Configuration.TwoWheelDriveAxle = 0;
    CopyFrontToRear(Expected.Configuration);
}
} // namespace

// Each case loads its JSON into one MakeStart record and builds the expected result from another:
// the common effects first, then the case's own changes, then Sanitize. The two records must match
// in the whole configuration, so a key that also disturbs some other compared field fails its
// case.
TEST_F(KorvathVehicleConfigurationFile, LoadAppliesEachKeyAsTheFileFormatSays)
{
    struct FCase
    {
        const char* Name;
        const char* Json;
        std::function<void(FKorvathVehicleFileContents&)> Expect; // applied after CommonLoadEffects
    };
    const FCase Cases[] = {
        {"only sprung mass", R"({"SprungMass": 2000})",
         [](FKorvathVehicleFileContents& E) { E.Configuration.SprungMass = 2000.0; }},
        {"empty object", "{}", [](FKorvathVehicleFileContents&) {}},
        {"front axle in lower case", R"({"TwoWheelDriveAxle": "front"})",
         [](FKorvathVehicleFileContents& E) { E.Configuration.TwoWheelDriveAxle = 1; }},
        {"front axle in capitals", R"({"TwoWheelDriveAxle": "FRONT"})",
         [](FKorvathVehicleFileContents& E) { E.Configuration.TwoWheelDriveAxle = 1; }},
        {"axle as the number 1 is the rear", R"({"TwoWheelDriveAxle": 1})", [](FKorvathVehicleFileContents&) {}},
        {"unknown axle text is the rear", R"({"TwoWheelDriveAxle": "Fronts"})", [](FKorvathVehicleFileContents&) {}},
        {"five gears are ignored", R"({"Gears": [3, 2, 1.5, 1, 0.8]})", [](FKorvathVehicleFileContents&) {}},
        {"six gears apply, a text element keeps its ratio", R"({"Gears": [3, 2, "x", 1, 0.8, 0.6]})",
         [](FKorvathVehicleFileContents& E) { E.Configuration.Gears = {3.0, 2.0, 1.56, 1.0, 0.8, 0.6}; }},
        {"pressures are sanitised after reading", R"({"PressureBar": [1, 2, 3, 9]})",
         [](FKorvathVehicleFileContents& E) {
             // The fourth pressure, given as 9, comes back as the upper limit 3.5; the other three
             // are in range and stay as given.
             E.Configuration.PressureBar = {1.0, 2.0, 3.0, 3.5};
         }},
        {"three pressures are ignored", R"({"PressureBar": [1, 2, 3]})", [](FKorvathVehicleFileContents&) {}},
        {"sprung mass above its range", R"({"SprungMass": 99999})",
         [](FKorvathVehicleFileContents& E) { E.Configuration.SprungMass = 3500.0; }},
        {"fade end follows the fade start", R"({"BrakeFadeStart": 480, "BrakeFadeEnd": 500})",
         [](FKorvathVehicleFileContents& E)
         {
             // The file asks for an end of 500, only 20 above the start of 480. The load moves it
             // to 580, which is 100 above the start.
             E.Configuration.BrakeFadeStart = 480.0;
             E.Configuration.BrakeFadeEnd = 580.0;
         }},
        {"numeric text is a number", R"({"Wheelbase": "3.1"})",
         [](FKorvathVehicleFileContents& E) { E.Configuration.Wheelbase = 3.1; }},
        {"a flag given as a number is refused", R"({"Abs": 0, "LimitedSlip": true})",
         [](FKorvathVehicleFileContents& E) { E.Configuration.LimitedSlip = true; }},
        {"front suspension is copied before the rear keys", R"({"SpringRate": 50000, "RearMaxDroop": 0.15})",
         [](FKorvathVehicleFileContents& E)
         {
             E.Configuration.SpringRate = 50000.0;
             // CommonLoadEffects has already copied the old front values, so the copy is repeated
             // once the front rate is 50000. The rear rate becomes 50000 too, and only then does
             // the file's own RearMaxDroop of 0.15 replace the copied one.
             CopyFrontToRear(E.Configuration);
             E.Configuration.RearMaxDroop = 0.15;
         }},
        {"glass, clutch and a mass at its upper bound",
         R"({"GlassLightTransmission": 0.75, "AnalogClutch": false, "CargoMass": 500, "schemaVersion": 99})",
         [](FKorvathVehicleFileContents& E)
         {
             // 0.75 has an exact binary form, so comparing the floats for equality is sound. The
             // unfamiliar schemaVersion of 99 in the same file does not stop the load.
             E.GlassLightTransmission = 0.75f;
             E.AnalogClutch = false;
             E.Configuration.CargoMass = 500.0;
         }},
        {"glass beyond 1 is clamped", R"({"GlassLightTransmission": 1e300})",
         [](FKorvathVehicleFileContents& E) { E.GlassLightTransmission = 1.0f; }},
        {"keys without a field are ignored", R"({"RcsEquipmentMass": 400, "RcsAirMass": 80})",
         [](FKorvathVehicleFileContents&) {}},
    };
    for (const FCase& Case : Cases)
    {
        FKorvathVehicleFileContents Contents = MakeStart();
        FKorvathVehicleFileContents Expected = MakeStart();
        CommonLoadEffects(Expected);
        Case.Expect(Expected);
        // The loader sanitises what it has read, so the expected record must go through the same
        // step; otherwise a start value outside its range would look like a loading error.
        Expected.Configuration.Sanitize();

        const std::string Path = WriteFile("case.json", Case.Json);
        ASSERT_EQ(LoadVehicleConfigurationFile(Path, Contents), EKorvathSettingsFileLoad::Loaded) << Case.Name;
        EXPECT_TRUE(Contents.Configuration == Expected.Configuration) << Case.Name;
        EXPECT_EQ(Contents.GlassLightTransmission, Expected.GlassLightTransmission) << Case.Name;
        EXPECT_EQ(Contents.AnalogClutch, Expected.AnalogClutch) << Case.Name;
    }
}

// A refused file must not even trigger the resets of a successful load: the glass value stays at
// 0.3, the front axle stays chosen and the rear suspension keeps its own values. An empty file
// counts as Invalid, and only a file that isn't there gives NotRead.
TEST_F(KorvathVehicleConfigurationFile, UnusableFilesChangeNothing)
{
    struct FCase
    {
        const char* Name;
        const char* Text; // nullptr: no file at all
        EKorvathSettingsFileLoad Result;
    };
    const FCase Cases[] = {
        {"missing file", nullptr, EKorvathSettingsFileLoad::NotRead},
        {"not JSON", "SprungMass = 2000", EKorvathSettingsFileLoad::Invalid},
        {"truncated object", R"({"SprungMass": 2000,)", EKorvathSettingsFileLoad::Invalid},
        {"array root", R"([{"SprungMass": 2000}])", EKorvathSettingsFileLoad::Invalid},
        {"empty file", "", EKorvathSettingsFileLoad::Invalid},
    };
    for (const FCase& Case : Cases)
    {
        // The missing file gets a name that no case writes, because case.json may be there from
        // another row of the table.
        const std::string Path =
            Case.Text != nullptr ? WriteFile("case.json", Case.Text) : FPaths::Combine(Folder, "absent.json");
        FKorvathVehicleFileContents Contents = MakeStart();
        EXPECT_EQ(LoadVehicleConfigurationFile(Path, Contents), Case.Result) << Case.Name;
        const FKorvathVehicleFileContents Start = MakeStart();
        EXPECT_TRUE(Contents.Configuration == Start.Configuration) << Case.Name;
        EXPECT_EQ(Contents.GlassLightTransmission, Start.GlassLightTransmission) << Case.Name;
        EXPECT_EQ(Contents.AnalogClutch, Start.AnalogClutch) << Case.Name;
    }
}

TEST_F(KorvathVehicleConfigurationFile, SaveAndLoadReproduceEveryKeyedField)
{
    // Every keyed value moved off its default (numbers nudged, flags flipped, the front axle chosen), so that a
    // field the writer or the reader misses shows up as a difference.
    const FJsonObject Defaults = BuildVehicleConfigurationObject(FKorvathVehicleFileContents());
    FJsonObject Changed;
    for (const std::string& Key : Defaults.GetKeys())
    {
        const FJsonValue Value = *Defaults.GetField(Key);
        double Number = 0.0;
        bool Flag = false;
        std::vector<FJsonValue> Elements;
        // The axle is stored as text, so it can't be nudged like a number and gets the non-default
        // choice directly.
        if (Key == "TwoWheelDriveAxle")
        {
            Changed.SetStringField(Key, "Front");
        }
        else if (Value.TryGetArray(Elements))
        {
            std::vector<FJsonValue> Nudged;
            for (const FJsonValue& Element : Elements)
            {
                ASSERT_TRUE(Element.TryGetNumber(Number)) << Key;
                // The added constant moves a zero off its default as well, which scaling alone
                // would not. A gear ratio of 1.56, for example, becomes 1.56 * 0.97 + 0.0123 =
                // 1.5255.
                Nudged.push_back(FJsonValue::MakeNumber(Number * 0.97 + 0.0123));
            }
            Changed.SetArrayField(Key, Nudged);
        }
        else if (Value.TryGetBool(Flag))
        {
            Changed.SetBoolField(Key, !Flag);
        }
        else if (Value.TryGetNumber(Number))
        {
            // A default of 0 becomes 0.00123 here. A value that is neither array, flag nor number
            // is not put into Changed at all, so the check below would report that its key kept
            // its default.
            Changed.SetNumberField(Key, Key == "GlassLightTransmission" ? 0.3 : Number * 0.99 + 0.00123);
        }
    }
    FKorvathVehicleFileContents Original;
    ApplyVehicleConfigurationObject(Changed, Original);
    // Loading sanitises, so the original must be in range before it is saved, or a nudged value
    // beyond its limit would come back different. A nudge that Sanitize pulls back to the default
    // is caught by the loop that follows.
    Original.Configuration.Sanitize();
    const FJsonObject Written = BuildVehicleConfigurationObject(Original);
    for (const std::string& Key : Defaults.GetKeys())
    {
        // The schema version describes the file format and is no vehicle setting, so its nudged
        // value is not expected to show up in the written record.
        if (Key != "schemaVersion")
        {
            EXPECT_FALSE(*Written.GetField(Key) == *Defaults.GetField(Key)) << Key << " kept its default";
        }
    }

    // Neither Nested nor Folder exists yet, so the save has to create both before it can write.
    const std::string Path = FPaths::Combine(Folder, "Nested/Folder/Vehicle.json");
    ASSERT_TRUE(SaveVehicleConfigurationFile(Path, Original));
    FKorvathVehicleFileContents Loaded;
    ASSERT_EQ(LoadVehicleConfigurationFile(Path, Loaded), EKorvathSettingsFileLoad::Loaded);
    EXPECT_TRUE(Loaded.Configuration == Original.Configuration);
    EXPECT_EQ(Loaded.GlassLightTransmission, Original.GlassLightTransmission);
    EXPECT_EQ(Loaded.AnalogClutch, Original.AnalogClutch);

    std::string Raw;
    {
        // Read as raw bytes in binary mode, so that the byte-order mark and the line endings are
        // seen just as they are stored.
        std::FILE* File = std::fopen(Path.c_str(), "rb");
        ASSERT_NE(File, nullptr);
        char Buffer[4096];
        std::size_t Read = 0;
        while ((Read = std::fread(Buffer, 1, sizeof(Buffer), File)) > 0)
        {
            Raw.append(Buffer, Read);
        }
        std::fclose(File);
    }
    EXPECT_EQ(Raw.substr(0, 3), "\xEF\xBB\xBF");
    for (std::size_t Index = 0; Index < Raw.size(); ++Index)
    {
        // Each line feed needs a carriage return right before it. The Index > 0 test comes first
        // so that a line feed at the very start fails instead of reading before the string.
        if (Raw[Index] == '\n')
        {
            ASSERT_TRUE(Index > 0 && Raw[Index - 1] == '\r') << "bare LF at byte " << Index;
        }
    }
}

// Compares the whole text, so a change in key order, spacing or number format fails here even if
// the values still load correctly. A changed default or a new key needs the fixture updated too.
TEST_F(KorvathVehicleConfigurationFile, DefaultRecordIsWrittenInTheFileLayout)
{
    std::string Golden;
    ASSERT_EQ(FFileHelper::LoadFileToString(Golden, DROVANE_FIXTURES_DIR "/Drovane/VehicleDefaults.json"),
              EFileReadStatus::Ok);
    EXPECT_EQ(WriteVehicleConfigurationText(FKorvathVehicleFileContents()), Golden);
}

TEST_F(KorvathVehicleConfigurationFile, ExplicitPathSwitchNamesTheFile)
{
    struct FCase
    {
        const char* Name;
        std::string CommandLine;
        std::string Path;
        bool bExplicit;
    };
    // A switch with nothing after the equals sign counts as not given: the path falls back to the
    // saved folder and bExplicit stays false.
    const FCase Cases[] = {
        {"default", "-SavedDir=" + Folder, Folder + "/Configuration/Vehicle.json", false},
        {"empty switch", "-SavedDir=" + Folder + " KorvathConfigurationPath=", Folder + "/Configuration/Vehicle.json",
         false},
        {"explicit", "-SavedDir=" + Folder + " KorvathConfigurationPath=/elsewhere/Car.json", "/elsewhere/Car.json",
         true},
    };
    for (const FCase& Case : Cases)
    {
        // Must be set before ReadKorvathVehicleSwitches is called below, which takes the path
        // switch from the current command line.
        FCommandLine::Set(Case.CommandLine);
        const FKorvathVehicleFileLocation Location =
            GetVehicleConfigurationLocation(ReadKorvathVehicleSwitches().Files.ConfigurationPath);
        EXPECT_EQ(Location.Path, Case.Path) << Case.Name;
        EXPECT_EQ(Location.bExplicit, Case.bExplicit) << Case.Name;
    }
}

TEST_F(KorvathVehicleConfigurationFile, SaveReplacesTheFileInsteadOfRewritingIt)
{
    // A second name for the old file keeps the old bytes only if the save wrote a new file and moved it into place;
    // a save that truncated and rewrote the file would change both names at once.
    const std::string Path = WriteFile("Vehicle.json", R"({"SprungMass": 2000})");
    const std::string Other = FPaths::Combine(Folder, "Previous.json");
    std::filesystem::create_hard_link(Path, Other);
    ASSERT_TRUE(SaveVehicleConfigurationFile(Path, FKorvathVehicleFileContents()));

    std::string Text;
    ASSERT_EQ(FFileHelper::LoadFileToString(Text, Other), EFileReadStatus::Ok);
    EXPECT_EQ(Text, R"({"SprungMass": 2000})");
    // Starts away from the defaults, so the comparison with a default configuration passes only if
    // the load really brought in the saved values.
    FKorvathVehicleFileContents Loaded = MakeStart();
    ASSERT_EQ(LoadVehicleConfigurationFile(Path, Loaded), EKorvathSettingsFileLoad::Loaded);
    EXPECT_TRUE(Loaded.Configuration == FKorvathVehicleConfiguration());

    // A target that cannot be replaced is reported, and leaves no temporary file behind.
    const std::string Blocked = FPaths::Combine(Folder, "Blocked.json");
    // A folder with something in it stands where the file should go, and a file can't be moved
    // over that.
    std::filesystem::create_directories(Blocked + "/inside");
    EXPECT_FALSE(SaveVehicleConfigurationFile(Blocked, FKorvathVehicleFileContents()));
    std::size_t Entries = 0;
    // The iterator does not go into subfolders, so Blocked.json counts once and its inner folder
    // not at all. A temporary file left here by either save would make the count four.
    for ([[maybe_unused]] const auto& Entry : std::filesystem::directory_iterator(Folder))
    {
        ++Entries;
    }
    EXPECT_EQ(Entries, 3u); // Vehicle.json, Previous.json and the folder in the way
}
