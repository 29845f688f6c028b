/*
 * Checks how a running vehicle loads, applies and saves the look of its thruster gas, kept in a
 * JSON file. The fixture's helper prepares that file, names it to the vehicle through a switch and
 * starts the engine, leaving the location in Path for the tests to compare. One test restarts the
 * engine for each combination of file and switches. The other works on a single vehicle through
 * apply, save and a failed save, where each step relies on the record left by the one before.
 */
#include "KorvathVehicleTestWorld.h"

#include "Drovane/Shared/KorvathLocalization.h"
#include "Drovane/Shared/KorvathRcsAppearanceFile.h"
#include "Engine/Core/FileHelper.h"
#include "Engine/Core/Paths.h"

#include <filesystem>
#include <string>

namespace
{
class KorvathVehicleRcsAppearance : public KorvathVehicleTestWorld
{
protected:
    // Starts on the basic test track with RcsVisuals.json at a path of the test's own holding Text (no file when
    // Text is null).
    void StartWithAppearanceFile(const char* Text, const std::string& Extra = {})
    {
        const std::string Folder = FPaths::Combine(TestSavedDir(), "Own");
        std::filesystem::create_directories(Folder);
        Path = FPaths::Combine(Folder, "RcsVisuals.json");
        // A file left by an earlier start would otherwise be loaded when Text is null.
        std::filesystem::remove(Path);
        if (Text != nullptr)
        {
            ASSERT_TRUE(FFileHelper::SaveStringToFile(Text, Path, EFileEncoding::Utf8));
        }
        StartOn(KorvathMaps::BasicTest, "KorvathRcsVisualConfigurationPath=" + Path + " " + Extra);
        ASSERT_NE(Vehicle(), nullptr);
    }

    // Set by each start; the tests use it to look for the file and read it back.
    std::string Path;
};

TEST_F(KorvathVehicleRcsAppearance, BeginPlayTakesTheFileThenTheSwitches)
{
    struct FCase
    {
        const char* Name;
        const char* Text;
        const char* Switches;
        const char* Status;
        float Density;
        bool bEnabled;
    };
    // In the first case the file asks for density 3 but the default 2 stays, as version 2 is
    // refused. The second has no schemaVersion and is read as version 1, so its 3 counts.
    const FCase Cases[] = {
        {"a newer version keeps the defaults; \"true\" is no number, so the gas is off",
         R"({"schemaVersion": 2, "Density": 3})", "KorvathRcsVisualEnabled=true", "unsupported-version-defaults", 2.0f,
         false},
        {"a path of its own is read despite the ignore flag", R"({"Density": 3, "Enabled": true})",
         "-KorvathIgnoreVehicleConfiguration", "loaded-v1", 3.0f, true},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        StartWithAppearanceFile(Case.Text, Case.Switches);
        const AKorvathVehicle* Car = Vehicle();
        EXPECT_EQ(Car->RcsAppearanceLoadStatus, Case.Status);
        EXPECT_EQ(Car->RcsAppearance.Density, Case.Density);
        EXPECT_EQ(Car->RcsAppearance.Enabled, Case.bEnabled);
        // The status text is the same whether the file was accepted or refused; only
        // RcsAppearanceLoadStatus tells the two apart.
        EXPECT_EQ(Car->RcsAppearanceStatusText,
                  Localize("Apariencia del gas: controles independientes de las fuerzas RCS."));
        EXPECT_EQ(Car->GetRcsAppearanceConfigurationPath(), Path);
        StopEngine();
    }
}

TEST_F(KorvathVehicleRcsAppearance, ApplySanitisesTheCallersRecordAndOnlyTheSaveWritesIt)
{
    // Starting without a file gives meaning to the later check that applying creates none.
    StartWithAppearanceFile(nullptr);
    AKorvathVehicle* Car = Vehicle();
    // Taken before the change, to show that a new look leaves the thrusters' own settings alone.
    const FKorvathRcsSettings Thrusters = Car->GetRcsSettings();
    FKorvathRcsAppearance Asked;
    Asked.GroundInteraction = false;
    // Density 10 must come back as 4, and Quality 1.5 as 2.
    Asked.Density = 10.0f;
    Asked.Quality = 1.5f;
    Asked.Width = 0.7f;

    Car->ApplyRcsAppearance(Asked);

    EXPECT_EQ(Asked.Density, 4.0f) << "the caller's record is sanitised in place";
    EXPECT_EQ(Asked.Quality, 2.0f);
    // Asked already holds the corrected values here, so this compares the vehicle with the
    // sanitised record, as does the read-back after saving.
    EXPECT_EQ(Car->RcsAppearance, Asked);
    EXPECT_EQ(Car->RcsAppearanceStatusText, Localize("Apariencia aplicada. Guardá para conservarla."));
    EXPECT_FALSE(std::filesystem::exists(Path)) << "applying writes nothing";
    const FKorvathRcsSettings After = Car->GetRcsSettings();
    EXPECT_EQ(After.Installed, Thrusters.Installed);
    EXPECT_EQ(After.AirCapacityKg, Thrusters.AirCapacityKg);

    ASSERT_TRUE(Car->SaveRcsAppearance());
    EXPECT_EQ(Car->RcsAppearanceStatusText, Localize("Apariencia RCS guardada. Aire, energía y vuelo conservados."));
    FKorvathRcsAppearance Read;
    EXPECT_EQ(LoadRcsAppearanceFile(Path, Read), EKorvathRcsAppearanceLoad::LoadedV1);
    EXPECT_EQ(Read, Asked);

    // A plain file stands where the path needs a folder, so nothing can be created beneath it.
    const std::string Blocker = FPaths::Combine(TestSavedDir(), "Blocker");
    ASSERT_TRUE(FFileHelper::SaveStringToFile("a file, not a folder", Blocker, EFileEncoding::Utf8));
    // Changed after the start, so the save has to look its path up when it is called.
    Car->Switches.Files.RcsVisualConfigurationPath = FPaths::Combine(Blocker, "RcsVisuals.json");
    EXPECT_FALSE(Car->SaveRcsAppearance());
    EXPECT_EQ(Car->RcsAppearanceStatusText, Localize("No se pudo guardar la apariencia RCS."));
    EXPECT_EQ(Car->RcsAppearance, Asked) << "a failed save keeps the record";
}
} // namespace
