#include "Drovane/Vehicle/SelfTest/KorvathRcsTestPresets.h"

#include "Drovane/Vehicle/KorvathRcsSettingsFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
// The settings a save run stores: the loaded ones (the defaults in a fresh folder) with the kit installed, the
// automatic recharge off, fast recharge only for the fast variant, and the preset.
FKorvathRcsSettings SavedBy(bool bFast)
{
    FKorvathRcsSettings Settings;
    Settings.Installed = true;
    Settings.FastRecharge = bFast;
    Settings.AutoRecharge = false;
    ApplyKorvathRcsSavePreset(Settings);
    return Settings;
}

class KorvathRcsTestPresets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string Template = (std::filesystem::temp_directory_path() / "drovane-rcs-presets-XXXXXX").string();
        ASSERT_NE(::mkdtemp(Template.data()), nullptr);
        Folder = Template;
    }
    void TearDown() override
    {
        std::error_code Error;
        std::filesystem::remove_all(Folder, Error);
    }
    std::string Folder;
};
} // namespace

// A save run followed by its reload run: what the first writes to Rcs.json and the second reads back is exactly what
// the second expects, for its own variant only; a fresh folder's defaults satisfy neither.
TEST_F(KorvathRcsTestPresets, ReloadFindsWhatTheSaveWrote)
{
    struct FCase
    {
        const char* Saver;
        bool bFast;
        const char* Reloader;
        bool bMatches;
    };
    const FCase Cases[] = {
        {"RcsSave", false, "RcsReload", true},
        {"RcsSave", false, "RcsFastReload", false},
        {"RcsFastSave", true, "RcsFastReload", true},
        {"RcsFastSave", true, "rcsreload", false},
    };
    for (const FCase& Case : Cases)
    {
        const std::string Path = Folder + "/" + Case.Saver + "/Rcs.json";
        ASSERT_TRUE(SaveRcsSettingsFile(Path, SavedBy(Case.bFast))) << Case.Saver;
        FKorvathRcsSettings Loaded;
        ASSERT_EQ(LoadRcsSettingsFile(Path, Loaded), EKorvathSettingsFileLoad::Loaded) << Case.Saver;
        const FKorvathRcsReloadCheck Check = CheckKorvathRcsReload(Case.Reloader, Loaded);
        EXPECT_TRUE(Check.bExpected) << Case.Reloader;
        EXPECT_EQ(Check.bMatches, Case.bMatches) << Case.Saver << " then " << Case.Reloader;
    }
    for (const char* Reloader : {"RcsReload", "RcsFastReload", "RcsFastLegacy", "RcsMixLegacySlow"})
    {
        EXPECT_FALSE(CheckKorvathRcsReload(Reloader, FKorvathRcsSettings()).bMatches) << Reloader;
    }
    EXPECT_FALSE(CheckKorvathRcsReload("RcsFlight", SavedBy(false)).bExpected);
}
