/*
 * Tests that loading and saving the HUD panel switches survive unusable files, wrongly typed
 * values and an unwritable folder. The command line names the settings file, so the fixture points
 * it into a scratch directory and a test can repoint it halfway. Two paths are exercised: loading
 * and saving a settings object directly, and the setter and getter that work on switches held in
 * memory for the whole process. Because that memory outlasts a test, tests using the setter first
 * put all eight switches into a known state.
 */
#include "Drovane/Hud/KorvathHudSettings.h"

#include "Drovane/Shared/KorvathLocalization.h"
#include "Engine/Core/CommandLine.h"

#include "Drovane/Shared/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <string>

namespace
{
using FPanels = std::array<bool, KorvathHudPanelCount>;

FPanels PanelsOf(const FKorvathHudSettings& Settings)
{
    // A std::array compares by content in EXPECT_EQ, which the plain array in the settings would
    // not do. The copy has no bounds check, so both sides must hold KorvathHudPanelCount entries.
    FPanels Panels;
    std::copy(std::begin(Settings.Panels), std::end(Settings.Panels), Panels.begin());
    return Panels;
}

class KorvathHudSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override { PointAt(Scratch.Path("Configuration/Hud.json")); }
    // The command line is global to the process and outlives the fixture. Without this, a later
    // test would still carry this fixture's path.
    void TearDown() override { FCommandLine::Set(""); }

    // Replaces the whole command line, so calling it in the middle of a test sends the following
    // loads and saves to another file.
    static void PointAt(const std::string& Path) { FCommandLine::Set("KorvathHudSettings=" + Path); }

    // Sets every switch to On through the public setter, which writes the file each time.
    static void SetAll(const FPanels& On)
    {
        for (std::uint8_t Panel = 0; Panel < KorvathHudPanelCount; ++Panel)
        {
            SetHudPanelEnabled(Panel, On[Panel]);
        }
    }

    FScratchDirectory Scratch;
};
} // namespace

TEST_F(KorvathHudSettingsTest, LoadKeepsDefaultsForInvalidFilesAndMigratesThrustFromMotion)
{
    // Entries follow the key order of the "every key read" case: exhibition, driving, brakes,
    // tires, motion, rcs, controls, thrust. Motion is therefore index 4 and thrust index 7.
    constexpr FPanels AllOn = {true, true, true, true, true, true, true, true};
    struct FCase
    {
        const char* Name;
        std::optional<std::string> Content; // nullopt: no file
        FPanels Expected;
        bool bKept = false; // refused whole: the next save keeps it as Hud.json.rejected
    };
    // With motion false and no usable thrust value, indexes 4 and 7 both come out false; a thrust
    // that is a real boolean wins instead. The size case is otherwise valid and turns driving off,
    // so getting all switches on shows that its 5,242,880 padding spaces alone cause the refusal.
    const FCase Cases[] = {
        {"no file", std::nullopt, AllOn},
        {"not JSON", "{\"schemaVersion\": 1, \"panels\": {", AllOn, true},
        {"newer schema", R"({"schemaVersion": 2, "panels": {"exhibition": false, "driving": false, "brakes": false,
            "tires": false, "motion": false, "rcs": false, "controls": false, "thrust": false}})",
         AllOn, true},
        {"no schema", R"({"panels": {"driving": false}})", AllOn, true},
        {"no panels", R"({"schemaVersion": 1})", AllOn, true},
        {"over the size limit",
         R"({"schemaVersion": 1, "panels": {"driving": false}, "pad": ")" + std::string(5u << 20, ' ') + "\"}", AllOn,
         true},
        {"motion off carries thrust",
         R"({"schemaVersion": 1, "panels": {"motion": false}})",
         {true, true, true, true, false, true, true, false}},
        {"explicit thrust wins",
         R"({"schemaVersion": 1, "panels": {"motion": false, "thrust": true}})",
         {true, true, true, true, false, true, true, true}},
        {"unreadable thrust follows motion",
         R"({"schemaVersion": 1, "panels": {"motion": false, "thrust": [1]}})",
         {true, true, true, true, false, true, true, false}},
        {"every key read",
         R"({"schemaVersion": 1, "panels": {"exhibition": false, "driving": true, "brakes": false,
            "tires": true, "motion": true, "rcs": false, "controls": false, "thrust": false}})",
         {false, true, false, true, true, false, false, false}},
        {"wrong types stay on", R"({"schemaVersion": 1, "panels": {"brakes": 0, "rcs": null}})", AllOn, false},
    };
    const std::string Path = Scratch.Path("Hud.json");
    PointAt(Path);
    for (const FCase& Case : Cases)
    {
        // All cases share one path. A rejected copy left by an earlier case would upset the check
        // on bKept below.
        std::filesystem::remove(Path);
        std::filesystem::remove(Path + ".rejected");
        if (Case.Content)
        {
            FScratchDirectory::WriteBytes(Path, *Case.Content);
        }
        FKorvathHudSettings Settings = LoadHudSettings();
        EXPECT_EQ(PanelsOf(Settings), Case.Expected) << Case.Name;
        EXPECT_FALSE(Settings.bSaveFailed) << Case.Name;
        // Loading must leave even a refused file byte for byte as it was; setting it aside is the
        // job of the save. The test on Content comes first so that the empty optional of the "no
        // file" case is not dereferenced.
        EXPECT_TRUE(!Case.Content || FScratchDirectory::ReadBytes(Path) == *Case.Content) << Case.Name;

        SaveHudSettings(Settings);
        EXPECT_FALSE(Settings.bSaveFailed) << Case.Name;
        EXPECT_EQ(std::filesystem::exists(Path + ".rejected"), Case.bKept) << Case.Name;
        // Each case with bKept set also has content, so the dereference after the short circuit is
        // valid.
        EXPECT_TRUE(!Case.bKept || FScratchDirectory::ReadBytes(Path + ".rejected") == *Case.Content) << Case.Name;
    }
}

TEST_F(KorvathHudSettingsTest, EveryChangeRewritesTheWholeFileWithEightKeys)
{
    SetAll({true, true, true, true, true, true, true, true});
    SetHudPanelEnabled(static_cast<std::uint8_t>(EKorvathHudPanel::Motion), false);
    const std::string Path = Scratch.Path("Configuration/Hud.json");
    // Compared byte for byte: UTF-8 byte order mark, tabs, CRLF line ends and fixed key order.
    // Thrust is written as true beside a false motion, so a later load finds an explicit value and
    // does not derive it from motion.
    EXPECT_EQ(FScratchDirectory::ReadBytes(Path), "\xEF\xBB\xBF{\r\n"
                                                  "\t\"schemaVersion\": 1,\r\n"
                                                  "\t\"panels\": {\r\n"
                                                  "\t\t\"exhibition\": true,\r\n"
                                                  "\t\t\"driving\": true,\r\n"
                                                  "\t\t\"brakes\": true,\r\n"
                                                  "\t\t\"tires\": true,\r\n"
                                                  "\t\t\"motion\": false,\r\n"
                                                  "\t\t\"rcs\": true,\r\n"
                                                  "\t\t\"controls\": true,\r\n"
                                                  "\t\t\"thrust\": true\r\n"
                                                  "\t}\r\n"
                                                  "}\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Scratch.Path("Configuration")), {}), 1)
        << "no temporary file is left beside the file";
    EXPECT_FALSE(IsHudPanelEnabled(static_cast<std::uint8_t>(EKorvathHudPanel::Motion)));
    EXPECT_TRUE(IsHudPanelEnabled(static_cast<std::uint8_t>(EKorvathHudPanel::Thrust)));

    // Storing the value a switch already has still writes the file.
    std::filesystem::remove(Path);
    // Brakes is already true from SetAll, so only the write itself can bring the removed file
    // back.
    SetHudPanelEnabled(static_cast<std::uint8_t>(EKorvathHudPanel::Brakes), true);
    EXPECT_TRUE(std::filesystem::exists(Path));

    // Index 8 is no panel: it reads as off and changes nothing.
    std::filesystem::remove(Path);
    EXPECT_FALSE(IsHudPanelEnabled(KorvathHudPanelCount));
    // The file was removed just before, so its absence afterwards shows that the setter left
    // without saving.
    SetHudPanelEnabled(KorvathHudPanelCount, true);
    EXPECT_FALSE(std::filesystem::exists(Path));
    EXPECT_FALSE(IsHudPanelEnabled(KorvathHudPanelCount));
}

TEST_F(KorvathHudSettingsTest, FailedSaveKeepsTheSwitchesForTheSessionAndSaysSo)
{
    // Besides fixing the switches, this leaves a successful save as the latest one, which the
    // ordinary status text depends on.
    SetAll({true, true, true, true, true, true, true, true});
    EXPECT_EQ(GetHudSaveStatusText(),
              Localize("Los paneles se guardan automáticamente. Tab siempre abre la configuración."));

    // A folder that cannot be made: its parent is a regular file.
    FScratchDirectory::WriteBytes(Scratch.Path("blocker"), "x");
    const std::string Blocked = Scratch.Path("blocker/Configuration/Hud.json");
    PointAt(Blocked);
    // The change in memory must hold although the write fails, so the getter and the failure flag
    // are both checked afterwards.
    SetHudPanelEnabled(static_cast<std::uint8_t>(EKorvathHudPanel::Controls), false);
    EXPECT_TRUE(GetHudSettings().bSaveFailed);
    EXPECT_FALSE(IsHudPanelEnabled(static_cast<std::uint8_t>(EKorvathHudPanel::Controls)));
    EXPECT_EQ(GetHudSaveStatusText(),
              Localize("No se pudo guardar el HUD. Los cambios se aplican sólo en esta sesión."));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Scratch.Path()), {}), 2)
        << "nothing is left beside the blocker and the earlier settings folder";

    // The next save that succeeds clears the failure and writes the switch kept in memory.
    PointAt(Scratch.Path("Hud.json"));
    // Driving is already on, so this call changes no switch and serves to trigger a save. The
    // Controls value from the failed save goes out with it, which the reload below shows as false
    // at index 6.
    SetHudPanelEnabled(static_cast<std::uint8_t>(EKorvathHudPanel::Driving), true);
    EXPECT_FALSE(GetHudSettings().bSaveFailed);
    EXPECT_EQ(PanelsOf(LoadHudSettings()), (FPanels{true, true, true, true, true, true, false, true}));
}
