/*
 * Drives the settings through simulated time: each test passes frame lengths to Tick and reads the
 * mode, the scene detail and the files afterwards, so no real waiting is involved. Switches and
 * the backend are put in place before Initialize, because Start forgets the loaded settings and
 * Initialize makes the first decision from what it finds. The scripted steps and the check for a
 * new output size both advance only with Tick.
 */
#include "Drovane/SettingsPanel/Graphics/KorvathGraphicsSettings.h"

#include "GraphicsSettingsFixture.h"

#include <filesystem>

namespace
{
using EMode = EKorvathAntiAliasingMode;

class KorvathGraphicsSequence : public GraphicsSettingsFixture
{
};
} // namespace

// A long frame runs every step that is due, one after another, in the order of the list.
TEST_F(KorvathGraphicsSequence, StepsDueInOneFrameRunInOrder)
{
    // The rows end at 2.9, 10, 12, 15, 18, 21 and 121 s. The 7.1 s frame passes the TSR step,
    // which the next test sees in force at 10 s, and ends on the later Quality step. The last row
    // shows that the sequence stops after its final step and does not start over.
    const struct
    {
        float FrameSeconds; // s
        EMode Requested;
        EMode Active;
        std::int32_t Detail;
    } Frames[] = {
        {2.9f, EMode::Auto, EMode::DLAA, 2},         {7.1f, EMode::Quality, EMode::Quality, 2},
        {2.0f, EMode::Balanced, EMode::Balanced, 0}, {3.0f, EMode::Performance, EMode::Performance, 1},
        {3.0f, EMode::Quality, EMode::Quality, 2},   {3.0f, EMode::Quality, EMode::Quality, 1},
        {100.0f, EMode::Quality, EMode::Quality, 1},
    };
    Start("KorvathGraphicsSequence");
    InstallSupportingBackend();
    FKorvathGraphicsSettings::Initialize();
    float Elapsed = 0.0f;
    for (const auto& Frame : Frames)
    {
        FKorvathGraphicsSettings::Tick(Frame.FrameSeconds);
        Elapsed += Frame.FrameSeconds;
        EXPECT_EQ(FKorvathGraphicsSettings::GetAntiAliasingMode(), Frame.Requested) << Elapsed << " s";
        EXPECT_EQ(FKorvathGraphicsSettings::GetActiveMode(), Frame.Active) << Elapsed << " s";
        EXPECT_EQ(FKorvathGraphicsSettings::GetSceneDetail(), Frame.Detail) << Elapsed << " s";
    }
    EXPECT_FALSE(std::filesystem::exists(Scratch.Path("Validation/Graphics.json"))) << "no save without its switch";
    EXPECT_FALSE(std::filesystem::exists(SettingsPath()));
}

// Without a plug-in only the TSR step takes; with the save switch the final step writes the file, and the player's
// own Graphics.json is left alone unless the settings path is named.
TEST_F(KorvathGraphicsSequence, FinalStepSavesWhereTheSelfTestMayWrite)
{
    const std::string Named = Scratch.Path("Run/Graphics.json");
    const std::string Player = R"({"schemaVersion": 1, "antialiasing": "Balanced", "sceneDetail": 0})";
    const struct
    {
        const char* Name;
        std::string Switches;
        std::string Written;
    } Cases[] = {
        {"named path", "KorvathGraphicsSettings=" + Named, Named},
        {"no path", "", Scratch.Path("Validation/Graphics.json")},
    };
    for (const auto& Case : Cases)
    {
        std::filesystem::remove_all(Scratch.Path("Validation"));
        std::filesystem::create_directories(Scratch.Path("Configuration"));
        FScratchDirectory::WriteBytes(SettingsPath(), Player);
        Start("KorvathGraphicsSequence KorvathGraphicsSaveTest KorvathGraphicsMode=Auto " + Case.Switches);
        FKorvathGraphicsSettings::Initialize();
        FKorvathGraphicsSettings::Tick(10.0f);
        EXPECT_EQ(FKorvathGraphicsSettings::GetAntiAliasingMode(), EMode::TSR) << Case.Name;
        EXPECT_EQ(FKorvathGraphicsSettings::GetSceneDetail(), 2) << Case.Name;
        // Eleven more seconds bring the clock from 10 s to 21 s, where the table above has its
        // last change. The detail follows to 1, but the mode stays TSR because the DLSS steps are
        // refused without a backend.
        for (int Frame = 0; Frame < 11; ++Frame)
        {
            FKorvathGraphicsSettings::Tick(1.0f);
        }
        // Compared byte for byte, so the byte order mark, the tabs and the CRLF line ends are part
        // of the expected format.
        EXPECT_EQ(
            FScratchDirectory::ReadBytes(Case.Written),
            "\xEF\xBB\xBF{\r\n\t\"schemaVersion\": 1,\r\n\t\"antialiasing\": \"TSR\",\r\n\t\"sceneDetail\": 1\r\n}"
            "\r\n")
            << Case.Name;
        EXPECT_EQ(FScratchDirectory::ReadBytes(SettingsPath()), Player) << Case.Name;
        EXPECT_TRUE(ReadBool(FKorvathGraphicsSettings::BuildDiagnostics(), "settingsSaved")) << Case.Name;
    }
}

// The output size is looked at once a second, and a new size gets a new Auto decision.
TEST_F(KorvathGraphicsSequence, ResizedWindowIsAppliedWithinASecond)
{
    InstallSupportingBackend();
    FKorvathGraphicsSettings::Initialize();
    ASSERT_EQ(FKorvathGraphicsSettings::GetActiveMode(), EMode::DLAA);
    SetViewport(2560, 1440);
    // 2560 x 1440 has more rows than 1080, so Auto moves from DLAA to Quality. After 0.6 s the old
    // mode still holds; 0.6 + 0.4 completes the second; the third row shows the new decision is
    // stable.
    const struct
    {
        float FrameSeconds; // s
        EMode Active;
    } Frames[] = {{0.6f, EMode::DLAA}, {0.4f, EMode::Quality}, {1.0f, EMode::Quality}};
    for (const auto& Frame : Frames)
    {
        FKorvathGraphicsSettings::Tick(Frame.FrameSeconds);
        EXPECT_EQ(FKorvathGraphicsSettings::GetActiveMode(), Frame.Active);
    }
    EXPECT_EQ(ReadNumber(FKorvathGraphicsSettings::BuildDiagnostics(), "outputWidth"), 2560.0);
}
