/*
 * Runs the appearance file code end to end against real files in scratch folders and switches on
 * the process-wide command line. A read starts from defaults, takes what a readable version 1 file
 * holds, lays the command line overrides on top and returns the resulting values with a load
 * status. The switches must therefore be set before the overrides are collected. A save writes the
 * record as JSON text and first keeps aside a file that this version cannot read. Scratch folders
 * are made anew per test, or per case where one case's leftovers could pass for another's.
 */
#include "ScratchDirectory.h"

#include "Drovane/Shared/KorvathRcsAppearanceFile.h"
#include "Drovane/Shared/KorvathSettingsFile.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Core/Json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class KorvathRcsAppearanceFile : public ::testing::Test
{
protected:
    // The command line outlives the fixture, so a switch or a -SavedDir set by one test would
    // otherwise still be there for the next. It runs after a failed ASSERT too.
    void TearDown() override { FCommandLine::Set(""); }

    // The reading a vehicle would make with Switches on the command line and the file at Path holding Text (no
    // file when Text is null).
    FKorvathRcsAppearanceReading Read(const char* Text, const std::string& Switches = {})
    {
        const std::string Path = Scratch.Path("Own/RcsVisuals.json");
        std::filesystem::create_directories(Scratch.Path("Own"));
        // The path is the same for every call within a test, so a null Text would otherwise find
        // the file of the call before it. Removing a file that is not there is no error.
        std::filesystem::remove(Path);
        if (Text != nullptr)
        {
            FScratchDirectory::WriteBytes(Path, Text);
        }
        // This has to come before the return statement: the overrides take no argument and see
        // only what the command line holds at that moment.
        FCommandLine::Set(Switches);
        return ReadRcsAppearance(Path, false, ReadRcsAppearanceOverrides());
    }

    FScratchDirectory Scratch;
};

TEST_F(KorvathRcsAppearanceFile, ReadingEndsInTheStatusOfWhatTheFileHolds)
{
    struct FCase
    {
        const char* Name;
        const char* Text; // null: no file
        const char* Switches;
        const char* Status;
        float Density;
        float Width;
    };
    // The status tells how the file was accepted, not whether its values were good. A Density of
    // 10 still gives "loaded-v1" and is held to 4, and a Density of "thick" leaves that one field
    // at its default 2 while the Width of 0.7 beside it is taken. A refused file gives nothing, so
    // the Density of 3 under version 2 ends as 2, yet the overrides are applied after that.
    const FCase Cases[] = {
        {"no version key", R"({"Density": 3, "Width": 1.5})", "", "loaded-v1", 3.0f, 1.5f},
        {"version 1", "\xEF\xBB\xBF{\r\n\t\"schemaVersion\": 1,\r\n\t\"Density\": 3\r\n}\r\n", "", "loaded-v1", 3.0f,
         1.0f},
        {"a version that is no number counts as 1", R"({"schemaVersion": "new", "Density": 3})", "", "loaded-v1", 3.0f,
         1.0f},
        {"version 2 keeps the defaults, an override still applies", R"({"schemaVersion": 2, "Density": 3})",
         "KorvathRcsVisualWidth=1.5", "unsupported-version-defaults", 2.0f, 1.5f},
        {"an array", "[1, 2, 3]", "", "invalid-json-defaults", 2.0f, 1.0f},
        {"no JSON, an override still applies", "Density = 3", "KorvathRcsVisualDensity=0.5", "invalid-json-defaults",
         0.5f, 1.0f},
        {"no file", nullptr, "", "defaults", 2.0f, 1.0f},
        {"a density above its range", R"({"Density": 10})", "", "loaded-v1", 4.0f, 1.0f},
        {"a density that is no number", R"({"Density": "thick", "Width": 0.7})", "", "loaded-v1", 2.0f, 0.7f},
    };
    for (const FCase& Case : Cases)
    {
        const FKorvathRcsAppearanceReading Reading = Read(Case.Text, Case.Switches);
        // Compares the characters; EXPECT_EQ on two char pointers would compare addresses.
        EXPECT_STREQ(GetRcsAppearanceLoadStatusWord(Reading.Load), Case.Status) << Case.Name;
        EXPECT_EQ(Reading.Appearance.Density, Case.Density) << Case.Name;
        EXPECT_EQ(Reading.Appearance.Width, Case.Width) << Case.Name;
    }
    // The table has no column for the quality, so its rounding is checked here: 0.49 goes down to
    // 0, away from the default of 1.
    EXPECT_EQ(Read(R"({"Quality": 0.49})").Appearance.Quality, 0.0f);
}

TEST_F(KorvathRcsAppearanceFile, TheIgnoreFlagSkipsOnlyTheDefaultFile)
{
    // The two files differ in density so that the value alone shows which one was read: 3.5 for
    // the named file, 1.5 for the default one and 2 for neither.
    FScratchDirectory::WriteBytes(Scratch.Path("Own.json"), R"({"Density": 3.5})");
    std::filesystem::create_directories(Scratch.Path("Saved/Configuration"));
    FScratchDirectory::WriteBytes(Scratch.Path("Saved/Configuration/RcsVisuals.json"), R"({"Density": 1.5})");
    struct FCase
    {
        const char* Name;
        bool bIgnore;
        bool bNamed;
        const char* Status;
        float Density;
    };
    const FCase Cases[] = {
        {"the default file", false, false, "loaded-v1", 1.5f},
        {"the flag alone", true, false, "defaults", 2.0f},
        {"the flag with a path of its own", true, true, "loaded-v1", 3.5f},
        {"a path of its own", false, true, "loaded-v1", 3.5f},
    };
    // Points the default path into the scratch folder. It must be set before the first read, or
    // the default file would be looked for elsewhere.
    FCommandLine::Set("-SavedDir=" + Scratch.Path("Saved"));
    for (const FCase& Case : Cases)
    {
        // Both arms hold a string, so the cases never pass nullopt; the path checks after the loop
        // cover that form.
        const std::optional<std::string> Path =
            Case.bNamed ? std::optional<std::string>(Scratch.Path("Own.json")) : std::optional<std::string>("");
        // No overrides are passed, so the density can only come from a file or from the defaults.
        const FKorvathRcsAppearanceReading Reading = ReadRcsAppearance(Path, Case.bIgnore, {});
        EXPECT_STREQ(GetRcsAppearanceLoadStatusWord(Reading.Load), Case.Status) << Case.Name;
        EXPECT_EQ(Reading.Appearance.Density, Case.Density) << Case.Name;
    }
    EXPECT_EQ(GetRcsAppearanceConfigurationPath(std::nullopt), Scratch.Path("Saved/Configuration/RcsVisuals.json"));
    // A relative path is handed back unchanged and is not joined to the saved folder.
    EXPECT_EQ(GetRcsAppearanceConfigurationPath(std::string("rel/x.json")), "rel/x.json") << "used as it stands";
}

TEST_F(KorvathRcsAppearanceFile, SwitchesOverrideTheFileAndAreSanitised)
{
    struct FCase
    {
        const char* Name;
        const char* Switches;
        // A pointer to member lets one table check different number fields. It is null where a row
        // is about the flags alone.
        float FKorvathRcsAppearance::*Field;
        float Expected;
        bool bEnabled;
        bool bGroundInteraction;
    };
    using FA = FKorvathRcsAppearance;
    // A number switch that does not parse leaves the file's value, hence 3 and not the default 2
    // for "thick". The flag switches differ: text that is no whole number counts as off, so "true"
    // and 0.5 both give false. A density of 1e300 ends at the upper bound of 4 like any other
    // large number.
    const FCase Cases[] = {
        {"quality 1.5 rounds up", "KorvathRcsVisualQuality=1.5", &FA::Quality, 2.0f, false, true},
        {"a density above its range", "KorvathRcsVisualDensity=10", &FA::Density, 4.0f, false, true},
        {"a density beyond the float range", "KorvathRcsVisualDensity=1e300", &FA::Density, 4.0f, false, true},
        {"a density that is no number is not taken", "KorvathRcsVisualDensity=thick", &FA::Density, 3.0f, false, true},
        {"each number switch", "KorvathRcsVisualLength=5 KorvathRcsVisualAirLifetime=0.3", &FA::Length, 5.0f, false,
         true},
        {"lifetime on the ground", "KorvathRcsVisualGroundLifetime=1.1", &FA::GroundLifetime, 1.1f, false, true},
        {"turbulence", "KorvathRcsVisualTurbulence=0.25", &FA::Turbulence, 0.25f, false, true},
        {"gas on by a whole number", "KorvathRcsVisualEnabled=1", nullptr, 0.0f, true, true},
        {"gas on by any non-zero number", "KorvathRcsVisualEnabled=-7", nullptr, 0.0f, true, true},
        {"\"true\" is no number, so off", "KorvathRcsVisualEnabled=true", nullptr, 0.0f, false, true},
        {"ground interaction off", "KorvathRcsVisualEnabled=1 KorvathRcsVisualGroundInteraction=0", nullptr, 0.0f, true,
         false},
        {"a fraction is no whole number", "KorvathRcsVisualGroundInteraction=0.5", nullptr, 0.0f, false, false},
    };
    for (const FCase& Case : Cases)
    {
        // Each value in this text differs from its default (true, 2 and 1), so a result shows
        // whether it came from the switch, the file or the defaults.
        const FKorvathRcsAppearanceReading Reading =
            Read(R"({"Enabled": false, "Density": 3, "Quality": 0})", Case.Switches);
        if (Case.Field != nullptr)
        {
            // The member access binds tighter than the pointer to member, so this picks Case.Field
            // out of Reading.Appearance without parentheses.
            EXPECT_EQ(Reading.Appearance.*Case.Field, Case.Expected) << Case.Name;
        }
        EXPECT_EQ(Reading.Appearance.Enabled, Case.bEnabled) << Case.Name;
        EXPECT_EQ(Reading.Appearance.GroundInteraction, Case.bGroundInteraction) << Case.Name;
    }
    // The file in the table already has the gas off. Without a file it starts as on, so false here
    // can only come from the switch.
    EXPECT_EQ(Read(nullptr, "KorvathRcsVisualEnabled=0").Appearance.Enabled, false) << "0 turns the gas off";
    // The row with these two switches checks only the length, so the second one is checked here.
    EXPECT_EQ(Read(nullptr, "KorvathRcsVisualLength=5 KorvathRcsVisualAirLifetime=0.3").Appearance.AirLifetime, 0.3f);
}

TEST_F(KorvathRcsAppearanceFile, SaveWritesTheMarkTabsAndCrLfLinesAndReadsBack)
{
    FKorvathRcsAppearance Changed;
    Changed.GroundInteraction = false;
    Changed.Density = 3.3f;
    Changed.AirLifetime = 0.61f;
    Changed.Quality = 0.0f;
    const std::string Path = Scratch.Path("New/Folder/RcsVisuals.json");
    ASSERT_TRUE(SaveRcsAppearanceFile(Path, Changed)) << "the missing folders are made";

    const std::string Bytes = FScratchDirectory::ReadBytes(Path);
    ASSERT_EQ(Bytes.substr(0, 3), "\xEF\xBB\xBF");
    // Guards the subtraction below, which would wrap round on a shorter text and make substr
    // throw.
    ASSERT_GE(Bytes.size(), 5u);
    EXPECT_EQ(Bytes.substr(Bytes.size() - 5), "\r\n}\r\n") << "the closing brace on a line of its own, ended";
    std::vector<std::string> Lines;
    // Starts behind the three bytes of the mark and cuts at each CR LF. When the text ends in a
    // line end, Start lands exactly on the size and the loop stops.
    for (std::size_t Start = 3; Start < Bytes.size();)
    {
        const std::size_t End = Bytes.find("\r\n", Start);
        ASSERT_NE(End, std::string::npos) << "text after the last line end";
        Lines.push_back(Bytes.substr(Start, End - Start));
        // The cut is made at CR LF pairs only, so a lone line feed would stay inside a line and
        // show up here.
        EXPECT_EQ(Lines.back().find('\n'), std::string::npos) << "a bare line feed in line " << Lines.size();
        Start = End + 2;
    }
    // Only the starts of the lines are compared, which leaves the number of digits open. The
    // floats are written as their stored value: 3.3f is really about 3.29999995, so its line
    // begins with 3.299999.
    const std::vector<std::string> Starts = {
        "{",
        "\t\"schemaVersion\": 1,",
        "\t\"Enabled\": true,",
        "\t\"GroundInteraction\": false,",
        "\t\"Density\": 3.299999",
        "\t\"Width\": 1,",
        "\t\"Length\": 4,",
        "\t\"AirLifetime\": 0.610000",
        "\t\"GroundLifetime\": 0.699999",
        "\t\"Turbulence\": 0.699999",
        "\t\"Quality\": 0",
        "}",
    };
    // Must stop the test on a mismatch, since the loop below indexes both lists by the same
    // number.
    ASSERT_EQ(Lines.size(), Starts.size());
    for (std::size_t Line = 0; Line < Lines.size(); ++Line)
    {
        // With a start position of 0, rfind can only match at the beginning, so this asks whether
        // the line starts with the expected text.
        EXPECT_EQ(Lines[Line].rfind(Starts[Line], 0), 0u) << Lines[Line];
    }

    FKorvathRcsAppearance Read;
    EXPECT_EQ(LoadRcsAppearanceFile(Path, Read), EKorvathRcsAppearanceLoad::LoadedV1);
    // The comparison is exact, so the digits written must be enough to restore each float.
    EXPECT_EQ(Read, Changed);
}

TEST_F(KorvathRcsAppearanceFile, ANewerOrBrokenFileIsKeptAsideByTheNextSave)
{
    struct FCase
    {
        const char* Name;
        const char* Text;
        EKorvathRcsAppearanceLoad Load;
    };
    const FCase Cases[] = {
        {"a newer version", R"({"schemaVersion": 2, "Density": 3})", EKorvathRcsAppearanceLoad::UnsupportedVersion},
        {"no JSON", "{ Density: 3", EKorvathRcsAppearanceLoad::InvalidJson},
    };
    for (const FCase& Case : Cases)
    {
        // A folder per case, so that a ".rejected" file from one case cannot satisfy the next.
        FScratchDirectory Folder;
        const std::string Path = Folder.Path("RcsVisuals.json");
        FScratchDirectory::WriteBytes(Path, Case.Text);
        FKorvathRcsAppearance Appearance;
        EXPECT_EQ(LoadRcsAppearanceFile(Path, Appearance), Case.Load) << Case.Name;
        ASSERT_TRUE(SaveRcsAppearanceFile(Path, Appearance)) << Case.Name;
        // The refused text must survive byte for byte beside the new file, which then loads as
        // version 1.
        EXPECT_EQ(FScratchDirectory::ReadBytes(Path + ".rejected"), Case.Text) << Case.Name;
        EXPECT_EQ(LoadRcsAppearanceFile(Path, Appearance), EKorvathRcsAppearanceLoad::LoadedV1) << Case.Name;
    }
}

// With the default file skipped at the start nothing refused it, yet the save must not write over the player's file.
TEST_F(KorvathRcsAppearanceFile, ASaveAfterTheDefaultFileWasSkippedStillKeepsAnotherVersionAside)
{
    const char* Texts[] = {R"({"schemaVersion": 2, "Density": 3})", "{ Density: 3"};
    for (const char* Text : Texts)
    {
        FScratchDirectory Folder;
        std::filesystem::create_directories(Folder.Path("Saved/Configuration"));
        const std::string Path = Folder.Path("Saved/Configuration/RcsVisuals.json");
        FScratchDirectory::WriteBytes(Path, Text);
        FCommandLine::Set("-SavedDir=" + Folder.Path("Saved"));
        // The ignore flag keeps the file from being read, so the save below cannot rely on an
        // earlier refusal and has to judge the file itself.
        const FKorvathRcsAppearanceReading Reading = ReadRcsAppearance(std::nullopt, true, {});
        ASSERT_EQ(Reading.Load, EKorvathRcsAppearanceLoad::Defaults) << Text;
        // Ensures that the save goes to the very file that was skipped; with another path the
        // checks below would prove nothing.
        ASSERT_EQ(GetRcsAppearanceConfigurationPath(std::nullopt), Path) << Text;
        ASSERT_TRUE(SaveRcsAppearanceFile(Path, Reading.Appearance)) << Text;
        EXPECT_EQ(FScratchDirectory::ReadBytes(Path + ".rejected"), Text);
        FKorvathRcsAppearance Appearance;
        EXPECT_EQ(LoadRcsAppearanceFile(Path, Appearance), EKorvathRcsAppearanceLoad::LoadedV1) << Text;
    }
    FScratchDirectory Folder;
    const std::string Path = Folder.Path("RcsVisuals.json");
    // A text without a version key counts as version 1, so nothing is kept aside.
    FScratchDirectory::WriteBytes(Path, R"({"Density": 3})");
    ASSERT_TRUE(SaveRcsAppearanceFile(Path, FKorvathRcsAppearance()));
    EXPECT_FALSE(std::filesystem::exists(Path + ".rejected")) << "a file of this version is simply replaced";
}

TEST_F(KorvathRcsAppearanceFile, ASaveThatCannotBeWrittenSaysSo)
{
    // A plain file stands where the save needs a folder, so the folder cannot be made. The save
    // has to report this by returning false.
    FScratchDirectory::WriteBytes(Scratch.Path("File"), "not a folder");
    EXPECT_FALSE(SaveRcsAppearanceFile(Scratch.Path("File/RcsVisuals.json"), FKorvathRcsAppearance()));
}
} // namespace
