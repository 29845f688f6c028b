/*
 * Checks path handling in two parts: operations on the text alone, and the folders that FPaths
 * resolves from the process state. For the saved-data folder, a SavedDir switch wins over the
 * default set in code, and with neither the project's own Saved folder is used. The command line
 * and that default outlive a single test, so the fixture clears the first and the test that
 * changes the second puts it back.
 */
#include "Engine/Core/Paths.h"

#include "Engine/Core/CommandLine.h"
#include "Engine/Core/FileHelper.h"
#include "ScopedTemporaryFolder.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace
{
class Paths : public ::testing::Test
{
protected:
    // Runs after each test in the fixture, even one stopped by an ASSERT, so a SavedDir switch
    // cannot redirect later tests.
    void TearDown() override { FCommandLine::Set(std::string_view()); }
};
} // namespace

TEST_F(Paths, PathTextOperations)
{
    struct FCase
    {
        const char* Path;
        const char* Folder;
        const char* Clean;
        const char* Base;
        const char* Extension;
        const char* WithCsv; // ChangeExtension(Path, ".csv")
    };
    // Only the last dot of the final name starts an extension, so the dot in "a.b/report" and the
    // leading one in ".hidden" do not count. A name without an extension is left alone by
    // ChangeExtension, but "name." has an empty one, which is replaced.
    const FCase Cases[] = {
        {"Saved/Telemetry/run.json", "Saved/Telemetry", "run.json", "run", "json", "Saved/Telemetry/run.csv"},
        {"/tmp/report", "/tmp", "report", "report", "", "/tmp/report"},
        {"a.b/report", "a.b", "report", "report", "", "a.b/report"},
        {"x/archive.tar.gz", "x", "archive.tar.gz", "archive.tar", "gz", "x/archive.tar.csv"},
        {"x/.hidden", "x", ".hidden", ".hidden", "", "x/.hidden"},
        {"name.", "", "name.", "name", "", "name.csv"},
        {"/root.png", "/", "root.png", "root", "png", "/root.csv"},
        {"", "", "", "", "", ""},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(FPaths::GetPath(Case.Path), Case.Folder) << Case.Path;
        EXPECT_EQ(FPaths::GetCleanFilename(Case.Path), Case.Clean) << Case.Path;
        EXPECT_EQ(FPaths::GetBaseFilename(Case.Path), Case.Base) << Case.Path;
        EXPECT_EQ(FPaths::GetExtension(Case.Path), Case.Extension) << Case.Path;
        EXPECT_EQ(FPaths::ChangeExtension(Case.Path, ".csv"), Case.WithCsv) << Case.Path;
    }
    // The new extension may come with or without its dot, and an empty one removes the old
    // extension together with its dot.
    EXPECT_EQ(FPaths::ChangeExtension("a/b.json", "png"), "a/b.png");
    EXPECT_EQ(FPaths::ChangeExtension("a/b.json", ""), "a/b");
}

TEST_F(Paths, CombineJoinsWithOneSeparator)
{
    struct FCase
    {
        const char* A;
        const char* B;
        const char* Expected;
    };
    // Separators are merged only at the joint, so a trailing one on the last part survives. An
    // empty part adds none, otherwise "" and "tmp" would turn into the absolute path "/tmp".
    const FCase Cases[] = {
        {"Saved", "Configuration", "Saved/Configuration"},
        {"Saved/", "Configuration", "Saved/Configuration"},
        {"Saved//", "/Configuration", "Saved/Configuration"},
        {"Saved", "Configuration/", "Saved/Configuration/"},
        {"/", "tmp", "/tmp"},
        {"", "tmp", "tmp"},
        {"tmp", "", "tmp"},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(FPaths::Combine(Case.A, Case.B), Case.Expected) << Case.A << " + " << Case.B;
    }
    EXPECT_EQ(FPaths::Combine("a", "b/", "c.json"), "a/b/c.json");
}

TEST_F(Paths, RelativePathsResolveAgainstTheBase)
{
    // "Saved/.." cancels out and "." is dropped. The next two lines show that an absolute path
    // ignores the base and that an empty base means the current directory.
    EXPECT_EQ(FPaths::ConvertRelativePathToFull("Saved/../Logs/./a.txt", "/work/game"), "/work/game/Logs/a.txt");
    EXPECT_EQ(FPaths::ConvertRelativePathToFull("/x/y/../z/", "/ignored"), "/x/z");
    EXPECT_EQ(FPaths::ConvertRelativePathToFull("a", ""), (std::filesystem::current_path() / "a").string());
    EXPECT_TRUE(FPaths::IsRelative("Saved"));
    EXPECT_FALSE(FPaths::IsRelative("/Saved"));
}

TEST_F(Paths, SavedDirFollowsTheSwitch)
{
    const std::string Project = FPaths::ProjectDir();
    EXPECT_TRUE(FFileHelper::DirectoryExists(FPaths::Combine(Project, "Content"))) << Project;
    // The test programs' own default (see the next test) is set aside here and restored below.
    const std::string Guarded = FPaths::DefaultSavedDir();
    // An empty default removes the override, which exposes the fallback inside the project.
    // Nothing is written while it is in force.
    FPaths::SetDefaultSavedDir("");
    EXPECT_EQ(FPaths::DefaultSavedDir(), Project + "/Saved");
    EXPECT_EQ(FPaths::SavedDir(), Project + "/Saved");
    FPaths::SetDefaultSavedDir("/tmp/drovane-default/");
    EXPECT_EQ(FPaths::SavedDir(), "/tmp/drovane-default");
    // Must come before the switch checks, since the final one expects this value again. The checks
    // above are EXPECTs, which do not end the test, so a failed one cannot skip the restore.
    FPaths::SetDefaultSavedDir(Guarded);
    EXPECT_EQ(FPaths::SavedDir(), Guarded);

    // The switch works with or without its leading dash. Its trailing slash is trimmed, and a
    // relative value is resolved against the current directory.
    FCommandLine::Set("-SavedDir=/tmp/drovane-run/");
    EXPECT_EQ(FPaths::SavedDir(), "/tmp/drovane-run");
    EXPECT_EQ(FPaths::ConfigurationDir(), "/tmp/drovane-run/Configuration");

    FCommandLine::Set("SavedDir=relative/saved");
    EXPECT_EQ(FPaths::SavedDir(), (std::filesystem::current_path() / "relative/saved").string());

    // A switch with an empty value counts as absent, so the default applies again.
    FCommandLine::Set("SavedDir=");
    EXPECT_EQ(FPaths::SavedDir(), Guarded);
}

TEST_F(Paths, TestProgramsNeverReachTheProjectsSavedFolder)
{
    // Every test program starts with a default saved-data folder of its own, outside the checkout, so a test that
    // forgets -SavedDir= cannot overwrite a developer's settings (and fails for writing there).
    const std::string Default = FPaths::DefaultSavedDir();
    const std::string Temporary = std::filesystem::temp_directory_path().string();
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(Default.rfind(Temporary, 0), 0u) << Default;
    // The added slash keeps a sibling folder whose name merely begins with the project's name from
    // counting as inside it.
    EXPECT_EQ(Default.rfind(FPaths::ProjectDir() + "/", 0), std::string::npos) << Default;
    EXPECT_EQ(FPaths::SavedDir(), Default);
    // Holds only while no earlier test in the same process has written to the default folder.
    EXPECT_FALSE(std::filesystem::exists(Default)) << "nothing has been written there";
}

TEST_F(Paths, MakeDirectoryTreeCreatesMissingParents)
{
    FScopedTemporaryFolder Folder;
    // The paths below are built from this folder, so the test cannot continue without it.
    ASSERT_FALSE(Folder.Get().empty());
    const std::string Deep = Folder / "Saved/Configuration/Nested";
    EXPECT_TRUE(FPaths::MakeDirectoryTree(Deep));
    EXPECT_TRUE(FFileHelper::DirectoryExists(Deep));
    EXPECT_TRUE(FPaths::MakeDirectoryTree(Deep)) << "an existing folder is success";

    // A plain file now occupies the name. No folder can be made below it, and the file itself does
    // not pass as an existing folder.
    ASSERT_TRUE(FFileHelper::SaveStringToFile("x", Folder / "file", EFileEncoding::Utf8));
    EXPECT_FALSE(FPaths::MakeDirectoryTree(Folder / "file/below"));
    EXPECT_FALSE(FPaths::MakeDirectoryTree(Folder / "file"));
    EXPECT_FALSE(FPaths::MakeDirectoryTree(""));
}
