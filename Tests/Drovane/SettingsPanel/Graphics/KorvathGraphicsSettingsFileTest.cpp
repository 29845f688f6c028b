/*
 * Runs loads and saves against real files in the test's scratch folder: which contents are
 * accepted, which bytes are written and where, and what remains after a failed save or a refused
 * file. Most cases prepare the Configuration folder and call Start, which only forgets the
 * settings in memory; the first getter or Save afterwards does the load. File and switches
 * therefore have to be in place before that call. SavedTsrDetailOne serves both as load input and
 * as the exact result expected from saving TSR with detail 1.
 */
#include "Drovane/SettingsPanel/Graphics/KorvathGraphicsSettings.h"

#include "GraphicsSettingsFixture.h"

#include <filesystem>

namespace
{
using EMode = EKorvathAntiAliasingMode;

class KorvathGraphicsSettingsFile : public GraphicsSettingsFixture
{
protected:
    // Makes the folder on each call because the cases delete Configuration before they set up
    // their own contents.
    void WriteSettings(const std::string& Text)
    {
        std::filesystem::create_directories(Scratch.Path("Configuration"));
        FScratchDirectory::WriteBytes(SettingsPath(), Text);
    }

    // Whether a temporary file of a save, whatever its name beyond "Graphics.json.tmp", is left in the folder.
    bool IsTemporaryFileLeft() const
    {
        const std::filesystem::path Folder = std::filesystem::path(SettingsPath()).parent_path();
        // Iterating over a missing path or a plain file would throw, and one failed-save case does
        // put a file where the folder belongs.
        if (!std::filesystem::is_directory(Folder))
        {
            return false;
        }
        for (const std::filesystem::directory_entry& Entry : std::filesystem::directory_iterator(Folder))
        {
            if (Entry.path().filename().string().starts_with("Graphics.json.tmp"))
            {
                return true;
            }
        }
        return false;
    }
};

// Has to outlive the case tables, which keep its c_str() pointer. Loading it also shows that the
// reader accepts the byte order mark that a save writes.
const std::string SavedTsrDetailOne =
    "\xEF\xBB\xBF{\r\n\t\"schemaVersion\": 1,\r\n\t\"antialiasing\": \"TSR\",\r\n\t\"sceneDetail\": 1\r\n}\r\n";
} // namespace

TEST_F(KorvathGraphicsSettingsFile, LoadTakesTheFileOnlyAtItsVersionAndTheCommandLineAfterIt)
{
    // A wrong or absent version drops the whole file, even a valid detail; at version 1 the fields
    // stand alone, so "Ultra" leaves Auto but detail 0 is taken. Detail loses its fraction and is
    // limited to 0..2: 1.9 gives 1, 7 gives 2, -3 gives 0. The limit has to come before narrowing:
    // the low 32 bits of 1e12 form a negative int32, which would end as 0 where 2 is expected.
    const struct
    {
        const char* Name;
        const char* File; // null: no file
        const char* Switches;
        EMode Mode;
        std::int32_t Detail;
    } Cases[] = {
        {"no file", nullptr, "", EMode::Auto, 2},
        {"saved file", SavedTsrDetailOne.c_str(), "", EMode::TSR, 1},
        {"another version", R"({"schemaVersion": 2, "antialiasing": "TSR", "sceneDetail": 0})", "", EMode::Auto, 2},
        {"no version", R"({"antialiasing": "TSR", "sceneDetail": 0})", "", EMode::Auto, 2},
        {"lower-case id", R"({"schemaVersion": 1, "antialiasing": "quality"})", "", EMode::Quality, 2},
        {"unknown id", R"({"schemaVersion": 1, "antialiasing": "Ultra", "sceneDetail": 0})", "", EMode::Auto, 0},
        {"id of the wrong type", R"({"schemaVersion": 1, "antialiasing": 3})", "", EMode::Auto, 2},
        {"detail above", R"({"schemaVersion": 1, "sceneDetail": 7})", "", EMode::Auto, 2},
        {"detail below", R"({"schemaVersion": 1, "sceneDetail": -3})", "", EMode::Auto, 0},
        {"detail beyond int32", R"({"schemaVersion": 1, "sceneDetail": 1e12})", "", EMode::Auto, 2},
        {"detail below int32", R"({"schemaVersion": 1, "sceneDetail": -4294967297})", "", EMode::Auto, 0},
        {"fractional detail", R"({"schemaVersion": 1, "sceneDetail": 1.9})", "", EMode::Auto, 1},
        {"not JSON", "{\"schemaVersion\": 1, ", "", EMode::Auto, 2},
        {"an array", "[1, 2]", "", EMode::Auto, 2},
        {"switches over the file", SavedTsrDetailOne.c_str(), "KorvathGraphicsMode=dlaa KorvathSceneDetail=-3",
         EMode::DLAA, 0},
        {"switch beyond int32", "", "KorvathSceneDetail=99999999999", EMode::Auto, 2},
        {"unknown switch id", SavedTsrDetailOne.c_str(), "KorvathGraphicsMode=Ultra KorvathSceneDetail=x", EMode::TSR,
         1},
    };
    for (const auto& Case : Cases)
    {
        // Without this, a case whose File is null would load the file of the case before it.
        std::filesystem::remove_all(Scratch.Path("Configuration"));
        if (Case.File != nullptr)
        {
            WriteSettings(Case.File);
        }
        Start(Case.Switches);
        EXPECT_EQ(FKorvathGraphicsSettings::GetAntiAliasingMode(), Case.Mode) << Case.Name;
        EXPECT_EQ(FKorvathGraphicsSettings::GetSceneDetail(), Case.Detail) << Case.Name;
    }
}

TEST_F(KorvathGraphicsSettingsFile, SaveWritesThroughTheTemporaryFileAndReplacesAReadOnlyOne)
{
    WriteSettings(R"({"schemaVersion": 1, "antialiasing": "Performance", "sceneDetail": 0})");
    // On Windows this sets the read-only attribute, which makes a plain replacing move fail; on
    // POSIX systems a rename depends on the folder's permissions instead.
    std::filesystem::permissions(SettingsPath(), std::filesystem::perms::owner_read);
    EXPECT_EQ(FKorvathGraphicsSettings::GetSaveStatusText(), "Changes apply immediately. Save to keep them.");
    // TSR is a choice the setter takes without an upscaler backend, and none is installed here.
    ASSERT_TRUE(FKorvathGraphicsSettings::SetAntiAliasingMode(EMode::TSR));
    FKorvathGraphicsSettings::SetSceneDetail(1);

    ASSERT_TRUE(FKorvathGraphicsSettings::Save());
    EXPECT_EQ(FScratchDirectory::ReadBytes(SettingsPath()), SavedTsrDetailOne);
    EXPECT_FALSE(IsTemporaryFileLeft());
    EXPECT_EQ(FKorvathGraphicsSettings::GetSaveStatusText(), "Graphics settings saved.");
    // The level is already 1, so even a call that alters no value has to end the saved state.
    FKorvathGraphicsSettings::SetSceneDetail(1);
    EXPECT_EQ(FKorvathGraphicsSettings::GetSaveStatusText(), "Changes apply immediately. Save to keep them.")
        << "any change leaves the saved state";

    // Saving applies nothing and the next process reads back what was saved.
    Start("");
    EXPECT_EQ(FKorvathGraphicsSettings::GetAntiAliasingMode(), EMode::TSR);
    EXPECT_EQ(FKorvathGraphicsSettings::GetSceneDetail(), 1);
}

TEST_F(KorvathGraphicsSettingsFile, FailedSaveDeletesTheTemporaryFileAndSaysSo)
{
    // The two cases fail at different stages. With a folder at the target, Configuration exists
    // and the temporary file can be written before the move fails, so this case exercises the
    // clean-up; with a file named Configuration there is no folder to write into.
    const struct
    {
        const char* Name;
        bool bTargetIsFolder; // the move cannot replace a folder
        bool bFolderIsFile;   // the folder cannot be made
    } Cases[] = {{"target is a folder", true, false}, {"folder is a file", false, true}};
    for (const auto& Case : Cases)
    {
        std::filesystem::remove_all(Scratch.Path("Configuration"));
        if (Case.bTargetIsFolder)
        {
            std::filesystem::create_directories(SettingsPath());
        }
        if (Case.bFolderIsFile)
        {
            FScratchDirectory::WriteBytes(Scratch.Path("Configuration"), "not a folder");
        }
        // Neither case has a readable settings file, so the switches supply values that differ
        // from the defaults Auto and 2. The last two checks can then tell that a failed save kept
        // them.
        Start("KorvathGraphicsMode=TSR KorvathSceneDetail=0");
        EXPECT_FALSE(FKorvathGraphicsSettings::Save()) << Case.Name;
        EXPECT_FALSE(IsTemporaryFileLeft()) << Case.Name;
        EXPECT_EQ(FKorvathGraphicsSettings::GetSaveStatusText(), "Could not save graphics settings.") << Case.Name;
        EXPECT_TRUE(ReadBool(FKorvathGraphicsSettings::BuildDiagnostics(), "saveFailed")) << Case.Name;
        EXPECT_EQ(FKorvathGraphicsSettings::GetAntiAliasingMode(), EMode::TSR) << Case.Name;
        EXPECT_EQ(FKorvathGraphicsSettings::GetSceneDetail(), 0) << Case.Name;
        std::filesystem::remove_all(Scratch.Path("Configuration"));
    }
}

// The saving self-test writes beside its reports unless the switch names a file.
TEST_F(KorvathGraphicsSettingsFile, SettingsPathSwitchNamesTheFile)
{
    const std::string Custom = Scratch.Path("Elsewhere/Mine.json");
    // An empty path in the switch counts as no path, and a named path wins over the self-test's
    // own location.
    const struct
    {
        std::string Switches;
        std::string Path;
    } Cases[] = {{"", SettingsPath()},
                 {"KorvathGraphicsSettings=", SettingsPath()},
                 {"KorvathGraphicsSettings=" + Custom, Custom},
                 {"KorvathGraphicsSaveTest", Scratch.Path("Validation/Graphics.json")},
                 {"KorvathGraphicsSaveTest KorvathGraphicsSettings=" + Custom, Custom}};
    for (const auto& Case : Cases)
    {
        Start(Case.Switches);
        EXPECT_EQ(FKorvathGraphicsSettings::GetSettingsPath(), Case.Path) << Case.Switches;
        // The test does not create Validation or Elsewhere, so Save has to make the parent folder
        // itself.
        ASSERT_TRUE(FKorvathGraphicsSettings::Save()) << Case.Switches;
        EXPECT_TRUE(std::filesystem::exists(Case.Path)) << Case.Switches;
        EXPECT_EQ(ReadString(FKorvathGraphicsSettings::BuildDiagnostics(), "settingsPath"), Case.Path) << Case.Switches;
    }
}

// A file the reader could not take is the player's to recover: the first save keeps it as Graphics.json.rejected,
// later saves replace only the file they wrote themselves.
TEST_F(KorvathGraphicsSettingsFile, RefusedFileIsKeptBesideTheFirstSave)
{
    const struct
    {
        const char* Name;
        const char* File;
        bool bKept;
    } Cases[] = {
        {"another version", R"({"schemaVersion": 2, "antialiasing": "Ultra"})", true},
        {"not JSON", "schemaVersion = 1", true},
        {"current version", R"({"schemaVersion": 1, "antialiasing": "DLAA"})", false},
    };
    for (const auto& Case : Cases)
    {
        std::filesystem::remove_all(Scratch.Path("Configuration"));
        WriteSettings(Case.File);
        // The switches fix the values to be saved, so the written bytes equal SavedTsrDetailOne
        // whatever the old file said.
        Start("KorvathGraphicsMode=TSR KorvathSceneDetail=1");
        ASSERT_TRUE(FKorvathGraphicsSettings::Save()) << Case.Name;
        // The file now on disk is the one the first save wrote. Setting it aside as well would
        // overwrite the player's copy or produce a second one, which the checks below rule out.
        ASSERT_TRUE(FKorvathGraphicsSettings::Save()) << Case.Name;
        EXPECT_EQ(FScratchDirectory::ReadBytes(SettingsPath()), SavedTsrDetailOne) << Case.Name;
        EXPECT_EQ(std::filesystem::exists(SettingsPath() + ".rejected"), Case.bKept) << Case.Name;
        if (Case.bKept)
        {
            EXPECT_EQ(FScratchDirectory::ReadBytes(SettingsPath() + ".rejected"), Case.File) << Case.Name;
        }
        EXPECT_FALSE(std::filesystem::exists(SettingsPath() + ".rejected.1")) << Case.Name;
    }
}
