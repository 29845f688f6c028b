/*
 * Checks how an environment reads, migrates and saves its settings file, by writing files into a
 * temporary folder and comparing status words, values and bytes. Open creates a world whose
 * environment has not begun play, so nothing is loaded until a test calls LoadEnvironmentSettings
 * itself. The path comes from the map, with an older shared file as a fallback for the exhibition
 * and a switch that replaces it in a self-test. Later tests cover what must survive trouble:
 * refused text is set aside before it is replaced, an unreadable path is left alone, and a failed
 * save keeps the values in memory.
 */
#include "Drovane/Environment/KorvathEnvironmentSettings.h"
#include "Drovane/Environment/KorvathEnvironment.h"
#include "Drovane/Shared/KorvathLocalization.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Core/FileHelper.h"
#include "Engine/Core/Paths.h"
#include "Engine/Framework/World.h"
#include "Engine/Object/Object.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

namespace
{
// Binary mode keeps carriage returns and the byte order mark as they are on disk. A file that
// cannot be opened gives an empty string, so comparing with known text also proves that the file
// exists.
std::string ReadBytes(const std::string& Path)
{
    std::ifstream File(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
}

// Makes the missing parent folders and replaces any earlier content. The stream is a temporary, so
// the file is flushed and closed before the function returns and the next load sees all of it.
void WriteBytes(const std::string& Path, const std::string& Text)
{
    std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
    std::ofstream(Path, std::ios::binary) << Text;
}

// An environment of one track in a world that has not begun play, over a temporary saved-data folder.
class KorvathEnvironmentSettingsFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Process id and test name keep tests running side by side out of each other's folders.
        SavedDir =
            (std::filesystem::temp_directory_path() / ("drovane-environment-" + std::to_string(::getpid()) + "-" +
                                                       ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                .string();
        // An earlier run that was cut short may have left files under the same name, and they
        // would change what a load finds.
        std::filesystem::remove_all(SavedDir);
        std::filesystem::create_directories(SavedDir);
    }
    void TearDown() override
    {
        // The world goes first, so that nothing in it can write to the folder once it is being
        // removed.
        CloseWorld();
        FCommandLine::Set("");
        std::error_code Ignored;
        // Removing a folder's contents needs owner rights on it. Both calls take an error code
        // instead of throwing, so failed cleanup does not fail the test.
        std::filesystem::permissions(SavedDir, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     Ignored);
        std::filesystem::remove_all(SavedDir, Ignored);
    }

    // The environment belongs to the world, so it is valid only until the next Open or CloseWorld.
    // The command line is set first because it decides which saved-data folder and settings path
    // apply.
    AKorvathEnvironment* Open(const char* MapPath, const std::string& Switches = {})
    {
        CloseWorld();
        FCommandLine::Set("-SavedDir=" + SavedDir + " " + Switches);
        World = UWorld::CreateWorld(EWorldType::Game, nullptr, MapPath);
        FActorSpawnParameters Parameters;
        // Construction is deferred and not finished here, which leaves the environment at its
        // initial values for the test to load into.
        Parameters.bDeferConstruction = true;
        return World->SpawnActor<AKorvathEnvironment>(FTransform::Identity, Parameters);
    }
    void CloseWorld()
    {
        if (World != nullptr)
        {
            World->DestroyWorld(EEndPlayReason::Quit);
            World = nullptr;
            CollectGarbage();
        }
    }
    // The track id is a folder name, so each track has its own file; the legacy file sits two
    // levels higher and names no track.
    std::string TrackFile(const char* TrackId) const
    {
        return SavedDir + "/Configuration/Tracks/" + TrackId + "/Environment.json";
    }
    std::string LegacyFile() const { return SavedDir + "/Configuration/Environment.json"; }

    std::string SavedDir;
    UWorld* World = nullptr;
};

const char* const Exhibition = "/Game/Maps/VehicleExhibition";
const char* const BasicTest = "/Game/Maps/BasicTestTrack";
const char* const Obstacle = "/Game/Maps/ObstacleCourse";
} // namespace

TEST_F(KorvathEnvironmentSettingsFile, LoadCasesGiveTheirStatusWordAndValues)
{
    const std::string Invalid = Localize("Archivo de ambiente inválido. Se usan los valores base.");
    struct FCase
    {
        const char* Name;
        const char* Map;
        const char* TrackId;
        std::optional<std::string> TrackText;  // nullopt: no track file
        std::optional<std::string> LegacyText; // nullopt: no legacy file
        std::string Switches;
        const char* Status;
        float Hour;
        float DayMinutes;
        bool bCycle;
        bool bWeatherRead;
        std::string Message;
    };
    // Out-of-range numbers go to a limit: 500 minutes become 120 and 0 become 2. Hour 30 gives 0,
    // not the 6 that wrapping would give, and -3 also gives 0. The word loaded-v2 depends on a
    // Weather object being present, not on Version: the full file says 7, and the limits case has
    // no version at all. A member of the wrong type leaves its default and does not spoil the rest
    // of the file.
    const FCase Cases[] = {
        {"missing", BasicTest, "basic-test", std::nullopt, std::nullopt, "", "defaults", 15, 20, false, false, ""},
        {"full file", BasicTest, "basic-test",
         R"({"Hour": 9.5, "DayMinutes": 45, "Cycle": true, "Version": 7, "TrackId": "basic-test",
             "Weather": {"FogHeight": 2}})",
         std::nullopt, "", "loaded-v2", 9.5f, 45, true, true, ""},
        {"no weather, no track id", BasicTest, "basic-test", R"({"Hour": 6})", std::nullopt, "", "legacy-defaults", 6,
         20, false, false, ""},
        {"limits", BasicTest, "basic-test", R"({"Hour": 30, "DayMinutes": 500, "Weather": {"FogHeight": 30}})",
         std::nullopt, "", "loaded-v2", 0, 120, false, true, ""},
        {"lower limits", BasicTest, "basic-test", R"({"Hour": -3, "DayMinutes": 0})", std::nullopt, "",
         "legacy-defaults", 0, 2, false, false, ""},
        {"numbers as text, cycle not a bool", BasicTest, "basic-test",
         R"({"Hour": "7.25", "DayMinutes": "30", "Cycle": 1})", std::nullopt, "", "legacy-defaults", 7.25f, 30, false,
         false, ""},
        {"wrong member types", BasicTest, "basic-test",
         R"({"Hour": true, "DayMinutes": [1], "Cycle": "yes", "TrackId": 3, "Weather": 5})", std::nullopt, "",
         "legacy-defaults", 15, 20, false, false, ""},
        {"array", BasicTest, "basic-test", "[]", std::nullopt, "", "invalid-defaults", 15, 20, false, false, Invalid},
        {"not json", BasicTest, "basic-test", "Hour = 6", std::nullopt, "", "invalid-defaults", 15, 20, false, false,
         Invalid},
        {"empty", BasicTest, "basic-test", "", std::nullopt, "", "invalid-defaults", 15, 20, false, false, Invalid},
        {"other track", Obstacle, "obstacle-course",
         R"({"Hour": 3, "TrackId": "basic-test", "Weather": {"FogHeight": 1}})", std::nullopt, "",
         "wrong-track-defaults", 15, 20, false, false, ""},
        {"track id in other case", Obstacle, "obstacle-course", R"({"Hour": 3, "TrackId": "OBSTACLE-COURSE"})",
         std::nullopt, "", "legacy-defaults", 3, 20, false, false, ""},
        {"legacy migration", Exhibition, "exhibition", std::nullopt, R"({"Hour": 6})", "", "migrated-legacy", 6, 20,
         false, false, Localize("Ambiente guardado. Se cargará al volver a abrir.")},
        {"legacy ignored off the exhibition", BasicTest, "basic-test", std::nullopt, R"({"Hour": 6})", "", "defaults",
         15, 20, false, false, ""},
        {"legacy ignored for a test's own path", Exhibition, "exhibition", std::nullopt, R"({"Hour": 6})",
         "-KorvathTest=Drive -KorvathEnvironmentSettings=__OWN__", "defaults", 15, 20, false, false, ""},
        {"track file wins over legacy", Exhibition, "exhibition", R"({"Hour": 11})", R"({"Hour": 6})", "",
         "legacy-defaults", 11, 20, false, false, ""},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        // Every case starts without files, since a track file left by one case would win over the
        // legacy file of the next.
        std::filesystem::remove_all(SavedDir + "/Configuration");
        std::string Switches = Case.Switches;
        const std::string Own = SavedDir + "/Own/Environment.json";
        // The table cannot hold the real path, because the folder is known only at run time, so
        // the 7 characters of the marker are replaced here. Nothing is written at that path, which
        // is why the case expects defaults.
        if (const std::size_t At = Switches.find("__OWN__"); At != std::string::npos)
        {
            Switches.replace(At, 7, Own);
        }
        if (Case.TrackText)
        {
            WriteBytes(TrackFile(Case.TrackId), *Case.TrackText);
        }
        if (Case.LegacyText)
        {
            WriteBytes(LegacyFile(), *Case.LegacyText);
        }
        AKorvathEnvironment* Environment = Open(Case.Map, Switches);
        Environment->LoadEnvironmentSettings();
        EXPECT_EQ(Environment->GetEnvironmentLoadStatus(), Case.Status);
        EXPECT_EQ(Environment->GetHour(), Case.Hour);
        EXPECT_EQ(Environment->GetDayMinutes(), Case.DayMinutes);
        EXPECT_EQ(Environment->IsDayNightCycleEnabled(), Case.bCycle);
        // FogHeight starts at 0, so any other value means the Weather object was read.
        EXPECT_EQ(Environment->Weather.FogHeight != 0.0f, Case.bWeatherRead);
        EXPECT_EQ(Environment->EnvironmentStatusMessage, Case.Message);
        if (Case.LegacyText)
        {
            EXPECT_EQ(ReadBytes(LegacyFile()), *Case.LegacyText) << "the legacy file is never written";
        }
    }
}

// Loading alone must write the track file; the test never calls save. The new file carries the
// track id and version, which the legacy text did not have.
TEST_F(KorvathEnvironmentSettingsFile, MigratedLegacyFileBecomesTheTrackFile)
{
    WriteBytes(LegacyFile(), R"({"Hour": 6})");
    AKorvathEnvironment* Environment = Open(Exhibition);
    Environment->LoadEnvironmentSettings();
    std::string Text;
    ASSERT_EQ(FFileHelper::LoadFileToString(Text, TrackFile("exhibition")), EFileReadStatus::Ok);
    const std::optional<FJsonObject> Written = FJson::ParseObject(Text);
    ASSERT_TRUE(Written);
    std::string TrackId;
    double Version = 0.0;
    double Hour = 0.0;
    EXPECT_TRUE(Written->TryGetStringField("TrackId", TrackId));
    EXPECT_EQ(TrackId, "exhibition");
    EXPECT_TRUE(Written->TryGetNumberField("Version", Version));
    EXPECT_EQ(Version, 2.0);
    EXPECT_TRUE(Written->TryGetNumberField("Hour", Hour));
    EXPECT_EQ(Hour, 6.0);
}

TEST_F(KorvathEnvironmentSettingsFile, FailedMigrationKeepsTheLegacyValuesAndTheirWord)
{
    WriteBytes(LegacyFile(), R"({"Hour": 6, "Weather": {"Preset": 3}})");
    // A plain file takes the place of the track's folder, so the folder cannot be made and the
    // migration's write fails.
    WriteBytes(SavedDir + "/Configuration/Tracks/exhibition", "not a folder");
    AKorvathEnvironment* Environment = Open(Exhibition);
    Environment->LoadEnvironmentSettings();
    // The word describes the legacy text that was read, here with a Weather object, and not
    // migrated-legacy, because no track file came of it.
    EXPECT_EQ(Environment->GetEnvironmentLoadStatus(), "loaded-v2");
    EXPECT_EQ(Environment->GetHour(), 6.0f);
    EXPECT_EQ(Environment->EnvironmentStatusMessage, Localize("No se pudo guardar el ambiente."));
}

TEST_F(KorvathEnvironmentSettingsFile, FileWithByteOrderMarkAndCrLfLoads)
{
    const std::string Path = TrackFile("basic-test");
    // Copying does not create folders, so the track's folder has to exist first. The fixture is
    // copied as bytes, which keeps its mark and line endings.
    std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
    std::filesystem::copy_file(std::string(DROVANE_FIXTURES_DIR) + "/Environment/BomCrlf.json", Path);
    AKorvathEnvironment* Environment = Open(BasicTest);
    Environment->LoadEnvironmentSettings();
    EXPECT_EQ(Environment->GetEnvironmentLoadStatus(), "loaded-v2");
    EXPECT_EQ(Environment->GetHour(), 9.5f);
    EXPECT_EQ(Environment->GetDayMinutes(), 45.0f);
    EXPECT_TRUE(Environment->IsDayNightCycleEnabled());
}

TEST_F(KorvathEnvironmentSettingsFile, SaveWritesOrderedKeysWithByteOrderMarkAndCrLfAndLoadsBack)
{
    AKorvathEnvironment* Environment = Open(Obstacle);
    Environment->SetHour(21.5f);
    Environment->SetDayMinutes(33.0f);
    Environment->SetDayNightCycle(true);
    FJsonObject Weather;
    // 0.25 is above what FogDensity accepts and is cut to 0.2, as the check after reloading shows.
    Weather.SetNumberField("FogDensity", 0.25);
    Environment->Weather.FromJson(Weather);
    Environment->Weather.DustEnabled = false;
    // Neither 123.4 nor 0.1 has an exact binary form, so the exact comparison at the end also
    // proves that the text holds enough digits to restore the same float.
    Environment->Weather.WindDirection = 123.4f;
    Environment->Weather.WheelDustIntensity = 0.1f;
    ASSERT_TRUE(Environment->SaveEnvironmentSettings());
    EXPECT_EQ(Environment->EnvironmentStatusMessage, Localize("Ambiente guardado. Se cargará al volver a abrir."));

    const std::string Bytes = ReadBytes(TrackFile("obstacle-course"));
    ASSERT_GE(Bytes.size(), 3u);
    EXPECT_EQ(Bytes.substr(0, 3), "\xEF\xBB\xBF");
    for (std::size_t I = 0; I < Bytes.size(); ++I)
    {
        if (Bytes[I] == '\n')
        {
            ASSERT_TRUE(I > 0 && Bytes[I - 1] == '\r') << "bare LF at byte " << I;
        }
    }
    // The bytes still begin with the byte order mark, so this also requires the parser to accept
    // it.
    const std::optional<FJsonObject> Written = FJson::ParseObject(Bytes);
    ASSERT_TRUE(Written);
    // Compared as a list, so the order counts as well as the names.
    const std::vector<std::string> Keys = {"Hour", "DayMinutes", "Cycle", "Version", "TrackId", "Weather"};
    EXPECT_EQ(Written->GetKeys(), Keys);
    // No file was refused before this save, so there was nothing to set aside.
    EXPECT_FALSE(std::filesystem::exists(TrackFile("obstacle-course") + ".rejected"));

    // Opening the next world destroys this environment: keep what it saved first.
    const FKorvathWeatherSettings Saved = Environment->Weather;
    AKorvathEnvironment* Reloaded = Open(Obstacle);
    Reloaded->LoadEnvironmentSettings();
    EXPECT_EQ(Reloaded->GetEnvironmentLoadStatus(), "loaded-v2");
    EXPECT_EQ(Reloaded->GetHour(), 21.5f);
    EXPECT_EQ(Reloaded->GetDayMinutes(), 33.0f);
    EXPECT_TRUE(Reloaded->IsDayNightCycleEnabled());
    EXPECT_EQ(Reloaded->Weather.FogDensity, 0.2f);
    EXPECT_EQ(Reloaded->Weather, Saved);
}

TEST_F(KorvathEnvironmentSettingsFile, RefusedFileIsKeptAsideBeforeTheFirstSave)
{
    struct FCase
    {
        const char* Name;
        std::string Text;
        const char* Status;
    };
    // The last text is valid JSON for the right track and is refused for its size alone: 5u << 20
    // is 5,242,880 spaces of padding.
    const FCase Cases[] = {
        {"invalid", "{\"Hour\": 6,", "invalid-defaults"},
        {"other track", R"({"Hour": 6, "TrackId": "exhibition"})", "wrong-track-defaults"},
        {"over the size limit", R"({"Hour": 6, "TrackId": "basic-test", "Pad": ")" + std::string(5u << 20, ' ') + "\"}",
         "invalid-defaults"},
    };
    const std::string Path = TrackFile("basic-test");
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        // Also clears the kept copy of the previous case, so each case finds the plain .rejected
        // name free.
        std::filesystem::remove_all(SavedDir + "/Configuration");
        WriteBytes(Path, Case.Text);
        AKorvathEnvironment* Environment = Open(BasicTest);
        Environment->LoadEnvironmentSettings();
        EXPECT_EQ(Environment->GetEnvironmentLoadStatus(), Case.Status);
        EXPECT_EQ(Environment->GetHour(), 15.0f);
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings on failure, and
        // one of them is over 5 MB.
        EXPECT_TRUE(ReadBytes(Path) == Case.Text) << "loading leaves the file as it was";
        ASSERT_TRUE(Environment->SaveEnvironmentSettings());
        EXPECT_TRUE(ReadBytes(Path + ".rejected") == Case.Text) << "the player's text survives";
        // The file on disk is now one this environment wrote, so a second save has nothing to set
        // aside and must not replace the player's text with it.
        ASSERT_TRUE(Environment->SaveEnvironmentSettings());
        EXPECT_TRUE(ReadBytes(Path + ".rejected") == Case.Text) << "a later save leaves the kept file alone";
        Environment = Open(BasicTest);
        Environment->LoadEnvironmentSettings();
        EXPECT_EQ(Environment->GetEnvironmentLoadStatus(), "loaded-v2") << "the saved file is ours";
    }

    // A later refusal takes the next free name, so the copy the player has not looked at yet stays.
    WriteBytes(Path, "[6]");
    AKorvathEnvironment* Environment = Open(BasicTest);
    Environment->LoadEnvironmentSettings();
    ASSERT_TRUE(Environment->SaveEnvironmentSettings());
    // The loop clears the folder only at the start of a case, so the copy from the last case is
    // still here and holds the plain name. The new refusal therefore goes to .rejected.1.
    EXPECT_TRUE(ReadBytes(Path + ".rejected") == Cases[2].Text);
    EXPECT_EQ(ReadBytes(Path + ".rejected.1"), "[6]");
}

TEST_F(KorvathEnvironmentSettingsFile, UnreadableFileKeepsDefaultsAndIsNotWrittenOver)
{
    // A folder where the file should be cannot be read as text.
    const std::string Path = TrackFile("basic-test");
    // The folder inside makes the path a non-empty directory, which a plain remove or rename over
    // it cannot replace.
    std::filesystem::create_directories(Path + "/Inside");
    AKorvathEnvironment* Environment = Open(BasicTest);
    Environment->LoadEnvironmentSettings();
    EXPECT_EQ(Environment->GetEnvironmentLoadStatus(), "unreadable-defaults");
    EXPECT_EQ(Environment->GetHour(), 15.0f);
    // After an unreadable load the save must report failure, because it cannot know what it would
    // be destroying.
    EXPECT_FALSE(Environment->SaveEnvironmentSettings());
    EXPECT_TRUE(std::filesystem::is_directory(Path + "/Inside"));
}

TEST_F(KorvathEnvironmentSettingsFile, FailedSaveReportsAndKeepsTheValues)
{
    // The track's folder cannot be made where a file stands.
    WriteBytes(SavedDir + "/Configuration/Tracks/basic-test", "not a folder");
    AKorvathEnvironment* Environment = Open(BasicTest);
    // Differs from the default of 15, so the check after the failed save shows that the value was
    // kept and not reset.
    Environment->SetHour(8.0f);
    EXPECT_FALSE(Environment->SaveEnvironmentSettings());
    EXPECT_EQ(Environment->EnvironmentStatusMessage, Localize("No se pudo guardar el ambiente."));
    EXPECT_EQ(Environment->GetHour(), 8.0f);
    EXPECT_EQ(ReadBytes(SavedDir + "/Configuration/Tracks/basic-test"), "not a folder");
}

TEST_F(KorvathEnvironmentSettingsFile, SelfTestPathReplacesTheTrackFileOnlyInATest)
{
    const std::string Own = SavedDir + "/Own/Env.json";
    struct FCase
    {
        std::string Switches;
        std::string Expected;
    };
    // The path switch counts only together with the test switch: the second case has the path
    // alone and the fourth the test alone, and both stay with the track file.
    const FCase Cases[] = {{"", TrackFile("basic-test")},
                           {"-KorvathEnvironmentSettings=" + Own, TrackFile("basic-test")},
                           {"-KorvathTest=Drive -KorvathEnvironmentSettings=" + Own, Own},
                           {"-KorvathTest=Drive", TrackFile("basic-test")}};
    for (const FCase& Case : Cases)
    {
        AKorvathEnvironment* Environment = Open(BasicTest, Case.Switches);
        EXPECT_EQ(Environment->GetEnvironmentSettingsPath(), Case.Expected) << Case.Switches;
    }
}
