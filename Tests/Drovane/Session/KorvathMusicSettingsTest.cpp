/*
 * Checks how the music volume and mute are read from and written to their JSON file. Loading is
 * fed good, damaged and out-of-range texts; a following save shows whether a refused file was set
 * aside. The save tests compare exact bytes, then look through the folder for temporary files
 * after both success and failure. The tests work in a temporary folder, which the command line
 * makes the saved directory.
 */
#include "Drovane/Session/KorvathMusicSettings.h"

#include "Engine/Core/CommandLine.h"
#include "Engine/Core/FileHelper.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

namespace
{
// Gives each test an empty folder and points -SavedDir into it, so the default settings path
// resolves there; TearDown clears the switch again before removing the folder.
class KorvathMusicSettings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Process id plus test name keeps test processes running side by side out of each other's
        // folder.
        Folder =
            std::filesystem::temp_directory_path() / ("drovane-music-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(Folder);
        std::filesystem::create_directories(Folder);
        FCommandLine::Set("-SavedDir=" + (Folder / "Saved").string());
    }
    void TearDown() override
    {
        FCommandLine::Set("");
        // With an error code remove_all reports a failure instead of throwing, so a failed
        // clean-up does not fail the test.
        std::error_code Ignored;
        std::filesystem::remove_all(Folder, Ignored);
    }

    static std::string ReadBytes(const std::filesystem::path& Path)
    {
        // Binary mode keeps the byte order mark and line ends as they are on disk. A file that
        // cannot be opened reads as an empty string.
        std::ifstream File(Path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
    }
    // Files of the folder other than the given one: temporary files left behind.
    int CountOtherFiles(const std::filesystem::path& Dir, const std::string& Kept) const
    {
        int Count = 0;
        for (const auto& Entry : std::filesystem::directory_iterator(Dir))
        {
            Count += Entry.path().filename() != Kept ? 1 : 0;
        }
        return Count;
    }

    std::filesystem::path Folder;
};
} // namespace

TEST_F(KorvathMusicSettings, LoadTakesOnlyValidValuesFromAVersionOneObject)
{
    struct FCase
    {
        const char* Name;
        std::optional<std::string> Text; // nullopt: no file
        float Volume;
        bool bMuted;
        bool bKept; // refused whole: the next save keeps it as Music.json.rejected
    };
    // A bad field costs just that field: a volume of "loud" falls back to 1.0 while the mute
    // beside it still counts, and -3 is clamped to 0. A wrong or absent schema number refuses the
    // whole object, though "1" as text passes. The last text is valid JSON padded with 5 x
    // 1,048,576 spaces, so its size alone gets it refused.
    const FCase Cases[] = {
        {"missing file", std::nullopt, 1.0f, false, false},
        {"not JSON", "{\"schemaVersion\": 1,", 1.0f, false, true},
        {"an array", "[{\"schemaVersion\": 1, \"volume\": 0.3}]", 1.0f, false, true},
        {"newer schema", R"({"schemaVersion": 2, "volume": 0.3, "muted": true})", 1.0f, false, true},
        {"no schema", R"({"volume": 0.3, "muted": true})", 1.0f, false, true},
        {"schema as text", R"({"schemaVersion": "1", "volume": 0.3})", 0.3f, false, false},
        {"below range", R"({"schemaVersion": 1, "volume": -3})", 0.0f, false, false},
        {"above range", R"({"schemaVersion": 1, "volume": 1.5})", 1.0f, false, false},
        {"volume not a number", R"({"schemaVersion": 1, "volume": "loud", "muted": true})", 1.0f, true, false},
        {"mute not a bool", R"({"schemaVersion": 1, "volume": 0.4, "muted": "yes"})", 0.4f, false, false},
        {"empty object", "{}", 1.0f, false, true},
        {"over the size limit", R"({"schemaVersion": 1, "volume": 0.3, "pad": ")" + std::string(5u << 20, ' ') + "\"}",
         1.0f, false, true},
    };
    const std::string Path = GetMusicSettingsPath();
    ASSERT_EQ(Path, (Folder / "Saved/Configuration/Music.json").string());
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        // Also removes a .rejected file from the previous case, which would otherwise make the
        // check on bKept see the wrong file.
        std::filesystem::remove_all(Folder / "Saved");
        if (Case.Text.has_value())
        {
            std::filesystem::create_directories(Folder / "Saved/Configuration");
            ASSERT_TRUE(FFileHelper::SaveStringToFile(*Case.Text, Path, EFileEncoding::Utf8));
        }
        FKorvathMusicSettings Settings;
        LoadMusicSettingsFile(Path, Settings);
        EXPECT_FLOAT_EQ(Settings.Volume, Case.Volume);
        EXPECT_EQ(Settings.bMuted, Case.bMuted);
        EXPECT_TRUE(!Case.Text || ReadBytes(Path) == *Case.Text) << "loading leaves the file as it was";

        // Setting the refused file aside happens on this save, not on loading, so the original
        // bytes are looked for under the new name afterwards.
        ASSERT_TRUE(SaveMusicSettingsFile(Settings, Path));
        EXPECT_EQ(std::filesystem::exists(Path + ".rejected"), Case.bKept);
        EXPECT_TRUE(!Case.bKept || ReadBytes(Path + ".rejected") == *Case.Text);
    }

    FKorvathMusicSettings FromBom;
    LoadMusicSettingsFile(DROVANE_FIXTURES_DIR "/Music/bom.json", FromBom);
    EXPECT_EQ(FromBom.Volume, 0.25f);
    EXPECT_TRUE(FromBom.bMuted);
}

TEST_F(KorvathMusicSettings, SaveReplacesTheFileThroughATemporaryOne)
{
    const std::filesystem::path Path = Folder / "Saved/Configuration/Music.json";
    // SetUp made just the outer folder, so this save has to create Saved/Configuration as well.
    ASSERT_TRUE(SaveMusicSettingsFile(FKorvathMusicSettings{0.5f, true}, Path.string()));
    const std::string Bytes = ReadBytes(Path);
    ASSERT_GE(Bytes.size(), 3u);
    EXPECT_EQ(Bytes.substr(0, 3), "\xEF\xBB\xBF");
    // The golden file holds the text without the mark, hence the comparison from the fourth byte
    // on.
    EXPECT_EQ(Bytes.substr(3), ReadBytes(DROVANE_FIXTURES_DIR "/Music/golden.json"));
    EXPECT_EQ(CountOtherFiles(Path.parent_path(), "Music.json"), 0);

    // A second save replaces the first, and a float volume reads back as the same float.
    ASSERT_TRUE(SaveMusicSettingsFile(FKorvathMusicSettings{0.7f, false}, Path.string()));
    // Starts from values unlike the saved ones, so a load that changed nothing would fail both
    // checks.
    FKorvathMusicSettings Loaded{0.0f, true};
    LoadMusicSettingsFile(Path.string(), Loaded);
    EXPECT_EQ(Loaded.Volume, 0.7f);
    EXPECT_FALSE(Loaded.bMuted);
    EXPECT_EQ(CountOtherFiles(Path.parent_path(), "Music.json"), 0);
}

TEST_F(KorvathMusicSettings, AFailedSaveLeavesNoTemporaryFileBehind)
{
    // The settings folder cannot be made: a file stands where it would go.
    {
        std::ofstream Blocker(Folder / "Configuration");
    }
    EXPECT_FALSE(SaveMusicSettingsFile(FKorvathMusicSettings{}, (Folder / "Configuration/Music.json").string()));
    EXPECT_EQ(CountOtherFiles(Folder, "Configuration"), 0);

    // The target is a folder: the move fails and the temporary file goes.
    std::filesystem::create_directories(Folder / "Saved/Music.json/inner");
    // The inner folder makes the target non-empty, so a rename cannot replace it; the last check
    // shows that its contents survive the failed save.
    EXPECT_FALSE(SaveMusicSettingsFile(FKorvathMusicSettings{}, (Folder / "Saved/Music.json").string()));
    EXPECT_EQ(CountOtherFiles(Folder / "Saved", "Music.json"), 0);
    EXPECT_TRUE(std::filesystem::is_directory(Folder / "Saved/Music.json/inner"));
}
