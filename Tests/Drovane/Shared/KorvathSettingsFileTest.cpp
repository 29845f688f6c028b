/*
 * Exercises loading, refusing and saving settings on real files in a scratch folder. A path is
 * marked as refused either by Load, when the file is too large, or by a call to Refuse. The next
 * Save must then keep the refused content under a .rejected name before it writes, and it fails if
 * no such name is free. A successful Save clears the mark, so later saves replace the file without
 * keeping anything.
 */
#include "Drovane/Shared/KorvathSettingsFile.h"

#include "ScratchDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Sorted because directory_iterator gives no defined order; the tests compare the list with exact
// names, so a stray file fails them.
std::vector<std::string> Entries(const std::string& Folder)
{
    std::vector<std::string> Names;
    for (const auto& Entry : std::filesystem::directory_iterator(Folder))
    {
        Names.push_back(Entry.path().filename().string());
    }
    std::sort(Names.begin(), Names.end());
    return Names;
}
} // namespace

TEST(KorvathSettingsFile, AFileOverTheLimitIsRefusedUnreadAndLeftAsItIs)
{
    FScratchDirectory Scratch;
    const std::string AtLimit = Scratch.Path("AtLimit.json");
    const std::string Over = Scratch.Path("Over.json");
    const std::string FiveMegabytes = "{\"a\": \"" + std::string(5u << 20, 'x') + "\"}";
    FScratchDirectory::WriteBytes(AtLimit, std::string(FKorvathSettingsFile::MaxBytes, ' '));
    FScratchDirectory::WriteBytes(Over, FiveMegabytes);

    std::string Text;
    // A file of exactly MaxBytes is still accepted. Text is reused, so the refused load below must
    // also empty what this one left in it.
    EXPECT_EQ(FKorvathSettingsFile::Load(Text, AtLimit), EFileReadStatus::Ok);
    EXPECT_EQ(Text.size(), FKorvathSettingsFile::MaxBytes);
    EXPECT_FALSE(FKorvathSettingsFile::IsRefused(AtLimit)) << "the reader decides about a file that was read";
    EXPECT_EQ(FKorvathSettingsFile::Load(Text, Over), EFileReadStatus::TooLarge);
    EXPECT_TRUE(Text.empty());
    EXPECT_TRUE(FKorvathSettingsFile::IsRefused(Over));
    EXPECT_TRUE(FScratchDirectory::ReadBytes(Over) == FiveMegabytes);
    // Refusing alone makes no .rejected file; that is left to Save.
    EXPECT_EQ(Entries(Scratch.Path()), (std::vector<std::string>{"AtLimit.json", "Over.json"}));
}

TEST(KorvathSettingsFile, EachRefusedFileIsKeptUnderItsOwnNameBeforeASaveReplacesIt)
{
    FScratchDirectory Scratch;
    const std::string Path = Scratch.Path("Deep/Music.json");

    // No file and nothing refused: the save creates the folder and writes the marked text.
    ASSERT_TRUE(FKorvathSettingsFile::Save("{}", Path));
    EXPECT_EQ(FScratchDirectory::ReadBytes(Path), "\xEF\xBB\xBF{}");

    // A file that was read and accepted is simply replaced.
    ASSERT_TRUE(FKorvathSettingsFile::Save("{\"n\": 1}", Path));
    EXPECT_EQ(Entries(Scratch.Path("Deep")), (std::vector<std::string>{"Music.json"}));

    const char* const Edits[] = {"first edit", "second edit"};
    for (const char* Edit : Edits)
    {
        FScratchDirectory::WriteBytes(Path, Edit);
        FKorvathSettingsFile::Refuse(Path);
        // Refusal is recorded by path, however the path is spelled.
        EXPECT_TRUE(FKorvathSettingsFile::IsRefused(Scratch.Path("Deep/../Deep/Music.json"))) << Edit;
        // This text is the program's own; had the mark stayed, the following save would keep it as
        // yet another rejected file.
        ASSERT_TRUE(FKorvathSettingsFile::Save("{\"n\": 2}", Path)) << Edit;
        EXPECT_FALSE(FKorvathSettingsFile::IsRefused(Path)) << Edit;
        ASSERT_TRUE(FKorvathSettingsFile::Save("{\"n\": 3}", Path)) << Edit << ": the next save keeps nothing more";
    }
    EXPECT_EQ(FScratchDirectory::ReadBytes(Path + ".rejected"), "first edit");
    // The second edit needs a numbered name because .rejected already holds the first, which must
    // not be overwritten.
    EXPECT_EQ(FScratchDirectory::ReadBytes(Path + ".rejected.1"), "second edit");
    EXPECT_EQ(FScratchDirectory::ReadBytes(Path), "\xEF\xBB\xBF{\"n\": 3}");
    EXPECT_EQ(Entries(Scratch.Path("Deep")),
              (std::vector<std::string>{"Music.json", "Music.json.rejected", "Music.json.rejected.1"}));
}

TEST(KorvathSettingsFile, ARefusedFileThatCannotBeKeptIsNotReplaced)
{
    FScratchDirectory Scratch;
    const std::string Path = Scratch.Path("Hud.json");
    FScratchDirectory::WriteBytes(Path, "edit");
    // The names run .rejected, .rejected.1 and so on up to RejectedNames - 1; filling them all
    // leaves Save nowhere to keep the edit.
    for (int Index = 0; Index < FKorvathSettingsFile::RejectedNames; ++Index)
    {
        FScratchDirectory::WriteBytes(Path + ".rejected" + (Index == 0 ? "" : "." + std::to_string(Index)), "old");
    }
    FKorvathSettingsFile::Refuse(Path);
    EXPECT_FALSE(FKorvathSettingsFile::Save("{}", Path));
    EXPECT_EQ(FScratchDirectory::ReadBytes(Path), "edit");
    EXPECT_TRUE(FKorvathSettingsFile::IsRefused(Path));

    // Once the player clears a name, the next save keeps the edit there.
    std::filesystem::remove(Path + ".rejected.7");
    EXPECT_TRUE(FKorvathSettingsFile::Save("{}", Path));
    EXPECT_EQ(FScratchDirectory::ReadBytes(Path + ".rejected.7"), "edit");
}
