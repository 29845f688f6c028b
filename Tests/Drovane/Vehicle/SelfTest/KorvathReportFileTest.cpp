#include "Drovane/Vehicle/SelfTest/KorvathReportFile.h"

#include "Engine/Core/FileHelper.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace
{
class KorvathReportFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Folder = (std::filesystem::temp_directory_path() / ("drovane-report-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(Folder);
        std::ofstream(Folder + "/plain.txt") << "x";
    }
    void TearDown() override
    {
        std::error_code Ignored;
        std::filesystem::permissions(Folder + "/locked", std::filesystem::perms::owner_all, Ignored);
        std::filesystem::remove_all(Folder, Ignored);
    }
    std::string Folder;
};
} // namespace

TEST_F(KorvathReportFileTest, WritesThroughMissingFoldersAndSaysWhereAWriteCannotGo)
{
    EXPECT_EQ(WriteKorvathEvidenceFile("{}", Folder + "/new/deeper/r.json", EFileEncoding::Utf8), "");
    EXPECT_TRUE(std::filesystem::exists(Folder + "/new/deeper/r.json"));

    struct FCase
    {
        const char* Name;
        std::string Path;
        std::string Expected; // a part of the reason
    };
    const std::string LongName(300, 'n');
    std::string LongPath = Folder;
    while (LongPath.size() < 5000)
    {
        LongPath += "/" + std::string(200, 'd');
    }
    const FCase Cases[] = {
        {"a folder", Folder, "\"" + Folder + "\" is a folder, not a file"},
        {"under a file", Folder + "/plain.txt/r.json", "\"" + Folder + "/plain.txt\" is a file"},
        {"deep under a file", Folder + "/plain.txt/a/b/r.json", "\"" + Folder + "/plain.txt\" is a file"},
        {"a long name", Folder + "/" + LongName + ".json", "has a name longer than 255 characters"},
        {"a long path", LongPath + "/r.json", "is too long a path"},
        {"no name", "", "no file was named"},
    };
    for (const FCase& Case : Cases)
    {
        const std::string Reason = WriteKorvathEvidenceFile("{}", Case.Path, EFileEncoding::Utf8);
        EXPECT_NE(Reason.find(Case.Expected), std::string::npos) << Case.Name << ": " << Reason;
        EXPECT_EQ(Reason.find('\n'), std::string::npos) << Case.Name;
    }
}

TEST_F(KorvathReportFileTest, AReadOnlyFolderIsNamed)
{
    if (::geteuid() == 0)
    {
        GTEST_SKIP() << "the superuser writes into read-only folders";
    }
    std::filesystem::create_directories(Folder + "/locked");
    std::filesystem::permissions(Folder + "/locked",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_NE(WriteKorvathEvidenceFile("{}", Folder + "/locked/r.json", EFileEncoding::Utf8).find("is not writable"),
              std::string::npos);
    EXPECT_NE(WriteKorvathEvidenceFile("{}", Folder + "/locked/sub/r.json", EFileEncoding::Utf8)
                  .find("cannot be made: \"" + Folder + "/locked\" is not writable"),
              std::string::npos);
}
