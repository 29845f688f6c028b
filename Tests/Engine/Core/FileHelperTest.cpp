/*
 * Runs the file helper against real files in temporary folders and compares results with the raw
 * bytes on disk. Loading tells missing, unreadable and too large files apart and removes one byte
 * order mark; saving adds one unless plain UTF-8 is asked for. The atomic save, the replacing move
 * and the numbered move aside must leave existing files intact when they fail, which is checked
 * through file contents and folder listings. Write failures are provoked with a process-wide file
 * size limit, so it is held for as short a scope as possible.
 */
#include "Engine/Core/FileHelper.h"

#include "ScopedTemporaryFolder.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace
{
// The UTF-8 byte order mark, three bytes long; the size limits further down count it.
const std::string Bom = "\xEF\xBB\xBF";

// The folder's entry names, to show that no temporary file was left behind.
std::vector<std::string> Entries(const std::string& Folder)
{
    std::vector<std::string> Names;
    for (const auto& Entry : std::filesystem::directory_iterator(Folder))
    {
        Names.push_back(Entry.path().filename().string());
    }
    // Directory iteration has no defined order, so the names are sorted before tests compare them
    // with a fixed list.
    std::sort(Names.begin(), Names.end());
    return Names;
}

// The file's bytes as stored, read past the code under test.
std::string RawBytes(const std::string& Path)
{
    std::ifstream File(Path, std::ios::binary);
    if (!File)
    {
        // An empty string would look like an empty file, so a failed open returns a text that no
        // test expects.
        return "<unreadable>";
    }
    return std::string(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
}

// Makes every write past Limit bytes fail with EFBIG (it binds root too) for the scope's lifetime.
class FScopedFileSizeLimit
{
public:
    explicit FScopedFileSizeLimit(rlim_t Limit)
    {
        // A write past the limit raises SIGXFSZ, which ends the process by default. With the
        // signal ignored the write call fails instead, and the code under test gets to handle the
        // error.
        PreviousHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &Previous);
        rlimit Lowered = Previous;
        // Only the soft limit is lowered. The hard limit stays as it was, because an unprivileged
        // process could not raise it again in the destructor.
        Lowered.rlim_cur = Limit;
        bApplied = setrlimit(RLIMIT_FSIZE, &Lowered) == 0;
    }
    ~FScopedFileSizeLimit()
    {
        // The limit goes back first; with the handler restored earlier, a write in between could
        // still end the process.
        setrlimit(RLIMIT_FSIZE, &Previous);
        std::signal(SIGXFSZ, PreviousHandler);
    }
    bool IsApplied() const { return bApplied; }

private:
    rlimit Previous = {};
    void (*PreviousHandler)(int) = nullptr;
    // Tests assert on this, since without the lowered limit the write would succeed and the
    // failure path would not run.
    bool bApplied = false;
};
} // namespace

TEST(FileHelper, LoadTellsMissingFromUnreadable)
{
    FScopedTemporaryFolder Folder;
    ASSERT_TRUE(FFileHelper::SaveStringToFile("{\"a\": 1}", Folder / "bom.json", EFileEncoding::Utf8WithBom));
    ASSERT_TRUE(FFileHelper::SaveStringToFile("plain", Folder / "plain.txt", EFileEncoding::Utf8));
    ASSERT_TRUE(FFileHelper::SaveStringToFile("", Folder / "empty.txt", EFileEncoding::Utf8));
    // The text already starts with a mark, so the file holds two. Loading must remove only the
    // first and return the second as content.
    ASSERT_TRUE(FFileHelper::SaveStringToFile(Bom + "x", Folder / "twice.txt", EFileEncoding::Utf8WithBom));
    std::filesystem::create_directory(Folder / "folder.json");

    struct FCase
    {
        std::string Path;
        EFileReadStatus Status;
        std::string Text;
    };
    // A path below a regular file counts as missing, just like one in a folder that does not
    // exist. A folder does exist but has no text to read, so it is unreadable.
    const FCase Cases[] = {
        {Folder / "bom.json", EFileReadStatus::Ok, "{\"a\": 1}"},
        {Folder / "plain.txt", EFileReadStatus::Ok, "plain"},
        {Folder / "empty.txt", EFileReadStatus::Ok, ""},
        {Folder / "twice.txt", EFileReadStatus::Ok, Bom + "x"},
        {Folder / "absent.json", EFileReadStatus::Missing, ""},
        {Folder / "no-folder/absent.json", EFileReadStatus::Missing, ""},
        {Folder / "plain.txt/below", EFileReadStatus::Missing, ""},
        {Folder / "folder.json", EFileReadStatus::Unreadable, ""},
    };
    for (const FCase& Case : Cases)
    {
        // The old content shows that a failed load empties the output instead of leaving it alone.
        std::string Text = "stale";
        EXPECT_EQ(FFileHelper::LoadFileToString(Text, Case.Path), Case.Status) << Case.Path;
        EXPECT_EQ(Text, Case.Text) << Case.Path;
    }
}

TEST(FileHelper, LoadRefusesAFileLongerThanTheLimitUnread)
{
    FScopedTemporaryFolder Folder;
    ASSERT_TRUE(FFileHelper::SaveStringToFile("12345678", Folder / "eight.txt", EFileEncoding::Utf8));
    // Five characters and the three-byte mark make 8 bytes, so limit 8 accepts the file and 7
    // refuses it although the text alone would fit.
    ASSERT_TRUE(FFileHelper::SaveStringToFile("12345", Folder / "marked.txt", EFileEncoding::Utf8WithBom));
    struct FCase
    {
        const char* Name;
        std::size_t Limit; // bytes, the mark included
        EFileReadStatus Status;
        std::string Text;
    };
    const FCase Cases[] = {
        {"eight.txt", 8, EFileReadStatus::Ok, "12345678"}, {"eight.txt", 7, EFileReadStatus::TooLarge, ""},
        {"marked.txt", 8, EFileReadStatus::Ok, "12345"},   {"marked.txt", 7, EFileReadStatus::TooLarge, ""},
        {"absent.txt", 0, EFileReadStatus::Missing, ""},
    };
    // The absent file is tried with limit 0 to show that missing is reported even where no content
    // would be allowed.
    for (const FCase& Case : Cases)
    {
        std::string Text = "stale";
        EXPECT_EQ(FFileHelper::LoadFileToString(Text, Folder / Case.Name, Case.Limit), Case.Status)
            << Case.Name << " " << Case.Limit;
        EXPECT_EQ(Text, Case.Text) << Case.Name << " " << Case.Limit;
    }
    EXPECT_EQ(RawBytes(Folder / "eight.txt"), "12345678");
}

TEST(FileHelper, MoveAsideTakesTheFirstFreeNameAndNeverReplaces)
{
    FScopedTemporaryFolder Folder;
    const std::string Path = Folder / "Vehicle.json";
    EXPECT_TRUE(FFileHelper::MoveAsideNumbered(Path, ".rejected", 3)) << "nothing to move is success";

    const char* const Texts[] = {"first", "second", "third"};
    // The count of 3 includes the name without a number, so the three rounds fill ".rejected",
    // ".rejected.1" and ".rejected.2" in that order.
    for (const char* Text : Texts)
    {
        ASSERT_TRUE(FFileHelper::SaveStringToFile(Text, Path, EFileEncoding::Utf8));
        EXPECT_TRUE(FFileHelper::MoveAsideNumbered(Path, ".rejected", 3)) << Text;
        EXPECT_FALSE(std::filesystem::exists(Path)) << Text;
    }
    EXPECT_EQ(RawBytes(Path + ".rejected"), "first");
    EXPECT_EQ(RawBytes(Path + ".rejected.1"), "second");
    EXPECT_EQ(RawBytes(Path + ".rejected.2"), "third");

    // Every name is taken: the file stays where it is and no copy changes.
    ASSERT_TRUE(FFileHelper::SaveStringToFile("fourth", Path, EFileEncoding::Utf8));
    EXPECT_FALSE(FFileHelper::MoveAsideNumbered(Path, ".rejected", 3));
    EXPECT_EQ(RawBytes(Path), "fourth");
    EXPECT_EQ(RawBytes(Path + ".rejected"), "first");
    EXPECT_EQ(Entries(Folder.Get()), (std::vector<std::string>{"Vehicle.json", "Vehicle.json.rejected",
                                                               "Vehicle.json.rejected.1", "Vehicle.json.rejected.2"}));

    // A freed name is used again; a folder is never moved.
    std::filesystem::remove(Path + ".rejected.1");
    EXPECT_TRUE(FFileHelper::MoveAsideNumbered(Path, ".rejected", 3));
    EXPECT_EQ(RawBytes(Path + ".rejected.1"), "fourth");
    std::filesystem::create_directory(Path);
    // The higher count leaves ".rejected.3" and ".rejected.4" free, so the refusal comes from the
    // path being a folder and not from a lack of names.
    EXPECT_FALSE(FFileHelper::MoveAsideNumbered(Path, ".rejected", 5));
    EXPECT_TRUE(std::filesystem::is_directory(Path));
}

TEST(FileHelper, WritersPutTheMarkOnlyWhenAsked)
{
    FScopedTemporaryFolder Folder;
    // Holds a two-byte UTF-8 letter and a CRLF, so any re-encoding or line end conversion on the
    // way to disk would show in the raw bytes.
    const std::string Text = "Vehículo\r\n";
    for (const bool bAtomic : {false, true})
    {
        const std::string WithMark = Folder / (bAtomic ? "atomic-bom" : "bom");
        const std::string Without = Folder / (bAtomic ? "atomic-plain" : "plain");
        // Gives both writers one signature, so the same checks run on the plain and the atomic
        // save.
        const auto Save = [&](const std::string& Path, EFileEncoding Encoding)
        {
            return bAtomic ? FFileHelper::SaveAtomically(Text, Path, Encoding)
                           : FFileHelper::SaveStringToFile(Text, Path, Encoding);
        };
        ASSERT_TRUE(Save(WithMark, EFileEncoding::Utf8WithBom));
        ASSERT_TRUE(Save(Without, EFileEncoding::Utf8));
        EXPECT_EQ(RawBytes(WithMark), Bom + Text);
        EXPECT_EQ(RawBytes(Without), Text);
        // A shorter second write leaves nothing of the first.
        ASSERT_TRUE(Save(Without, EFileEncoding::Utf8));
        ASSERT_TRUE(bAtomic ? FFileHelper::SaveAtomically("ab", Without, EFileEncoding::Utf8)
                            : FFileHelper::SaveStringToFile("ab", Without, EFileEncoding::Utf8));
        EXPECT_EQ(RawBytes(Without), "ab");
    }
    // Neither writer creates the missing parent folder; both report failure.
    EXPECT_FALSE(FFileHelper::SaveStringToFile(Text, Folder / "missing/file.json"));
    EXPECT_FALSE(FFileHelper::SaveAtomically(Text, Folder / "missing/file.json"));
}

TEST(FileHelper, AtomicSaveKeepsTheOldFileWhenTheWriteFails)
{
    FScopedTemporaryFolder Folder;
    const std::string Target = Folder / "Music.json";
    const std::string Old = "{\r\n\t\"schemaVersion\": 1\r\n}";
    // The save below names no encoding, and the default writes the mark, so the expected bytes
    // start with it.
    const std::string OldBytes = Bom + Old;
    ASSERT_TRUE(FFileHelper::SaveAtomically(Old, Target));
    // Without the flushes the replacement is as atomic as with them.
    for (const EFileDurability Durability : {EFileDurability::Flushed, EFileDurability::Unflushed})
    {
        {
            // 8192 bytes cannot fit under a limit of 1024, so the write breaks off partway. The
            // inner block lifts the limit again before the folder is inspected.
            FScopedFileSizeLimit Limit(1024);
            ASSERT_TRUE(Limit.IsApplied());
            EXPECT_FALSE(
                FFileHelper::SaveAtomically(std::string(8192, 'x'), Target, EFileEncoding::Utf8WithBom, Durability));
        }
        // The failed write went to a temporary file, so the target still holds every old byte.
        EXPECT_EQ(RawBytes(Target), OldBytes);
        EXPECT_EQ(Entries(Folder.Get()), std::vector<std::string>{"Music.json"}) << "the temporary file is removed";
    }
    ASSERT_TRUE(FFileHelper::SaveAtomically("new", Target, EFileEncoding::Utf8, EFileDurability::Unflushed));
    EXPECT_EQ(RawBytes(Target), "new");
    // Puts the old text back, because the refusals below are checked against OldBytes.
    ASSERT_TRUE(FFileHelper::SaveAtomically(Old, Target));

    // A target that is a folder, or under a regular file, is refused without touching anything.
    std::filesystem::create_directory(Folder / "Folder.json");
    EXPECT_FALSE(FFileHelper::SaveAtomically("new", Folder / "Folder.json"));
    EXPECT_TRUE(FFileHelper::DirectoryExists(Folder / "Folder.json"));
    EXPECT_FALSE(FFileHelper::SaveAtomically("new", Target + "/below.json"));
    EXPECT_EQ(RawBytes(Target), OldBytes);
    EXPECT_EQ(Entries(Folder.Get()), (std::vector<std::string>{"Folder.json", "Music.json"}));

    EXPECT_TRUE(FFileHelper::SaveAtomically("new", Target));
    EXPECT_EQ(RawBytes(Target), Bom + "new");
    EXPECT_EQ(Entries(Folder.Get()), (std::vector<std::string>{"Folder.json", "Music.json"}));
}

TEST(FileHelper, MoveReplacesEvenAReadOnlyTarget)
{
    FScopedTemporaryFolder Folder;
    const std::string Source = Folder / "Graphics.json.tmp";
    const std::string Target = Folder / "Graphics.json";
    ASSERT_TRUE(FFileHelper::SaveStringToFile("new", Source));
    ASSERT_TRUE(FFileHelper::SaveStringToFile("old", Target));
    // Removes all write permission from the target. On POSIX a rename needs write access to the
    // folder, not to the file being replaced, so the move can still succeed.
    ASSERT_EQ(::chmod(Target.c_str(), 0444), 0);

    EXPECT_TRUE(FFileHelper::MoveFileReplacing(Source, Target));
    EXPECT_FALSE(FFileHelper::FileExists(Source));
    // The mark comes from saving the source with the default encoding; the move carries bytes over
    // as they are.
    EXPECT_EQ(RawBytes(Target), Bom + "new");

    // A missing source changes nothing.
    EXPECT_FALSE(FFileHelper::MoveFileReplacing(Source, Target));
    EXPECT_EQ(RawBytes(Target), Bom + "new");
    // Nor does a target that is a folder.
    ASSERT_TRUE(FFileHelper::SaveStringToFile("again", Source));
    std::filesystem::create_directory(Folder / "Folder");
    EXPECT_FALSE(FFileHelper::MoveFileReplacing(Source, Folder / "Folder"));
    // A refused move must not use up the source, or its content would be lost.
    EXPECT_EQ(RawBytes(Source), Bom + "again");
}

TEST(FileHelper, MoveAcrossFileSystemsCopiesTheBytes)
{
    // A rename cannot cross file systems, so the move has to copy the bytes and delete the source.
    // /dev/shm is usually held in memory on Linux and so gives a second file system.
    FScopedTemporaryFolder Memory("/dev/shm");
    FScopedTemporaryFolder Disk;
    // An empty path means that no folder could be made there, which skips the test instead of
    // failing it.
    if (Memory.Get().empty())
    {
        GTEST_SKIP() << "no second file system at /dev/shm";
    }
    struct stat MemoryStatus = {};
    struct stat DiskStatus = {};
    ASSERT_EQ(::stat(Memory.Get().c_str(), &MemoryStatus), 0);
    ASSERT_EQ(::stat(Disk.Get().c_str(), &DiskStatus), 0);
    // Equal device numbers mean one file system, where a plain rename would do and the copy would
    // go untested.
    if (MemoryStatus.st_dev == DiskStatus.st_dev)
    {
        GTEST_SKIP() << "/dev/shm is on the same file system as the temporary folder";
    }
    const std::string Source = Memory / "Hud.json.tmp";
    const std::string Target = Disk / "Hud.json";
    ASSERT_TRUE(FFileHelper::SaveStringToFile("{}\r\n", Source));
    ASSERT_TRUE(FFileHelper::SaveStringToFile("old", Target));
    EXPECT_TRUE(FFileHelper::MoveFileReplacing(Source, Target));
    EXPECT_FALSE(FFileHelper::FileExists(Source));
    EXPECT_EQ(RawBytes(Target), Bom + "{}\r\n");
    // Nothing but the target may be left, so any temporary file used for the copy has to be gone.
    EXPECT_EQ(Entries(Disk.Get()), std::vector<std::string>{"Hud.json"});
}

TEST(FileHelper, DeleteSucceedsWhenNothingIsLeft)
{
    FScopedTemporaryFolder Folder;
    ASSERT_TRUE(FFileHelper::SaveStringToFile("x", Folder / "plain"));
    ASSERT_TRUE(FFileHelper::SaveStringToFile("x", Folder / "readonly"));
    ASSERT_EQ(::chmod((Folder / "readonly").c_str(), 0444), 0);
    std::filesystem::create_directory(Folder / "folder");

    struct FCase
    {
        const char* Name;
        bool bResult;
    };
    // Success means that no file is at the path afterwards, so deleting an absent one succeeds. A
    // folder is refused and must survive, as the last check shows.
    const FCase Cases[] = {
        {"plain", true}, {"readonly", true}, {"absent", true}, {"plain/below", true}, {"folder", false}};
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(FFileHelper::DeleteFile(Folder / Case.Name), Case.bResult) << Case.Name;
        EXPECT_FALSE(FFileHelper::FileExists(Folder / Case.Name)) << Case.Name;
    }
    EXPECT_TRUE(FFileHelper::DirectoryExists(Folder / "folder"));
}

TEST(FileHelper, LineEndsBecomeCrlf)
{
    struct FCase
    {
        const char* Text;
        ETrailingLineEnd Trailing;
        const char* Expected;
    };
    // Only LF ends a line: a lone LF gains a CR, an existing CRLF is left as it is, and a CR
    // followed by something else is ordinary text. That is why "}\r" with Ensure becomes
    // "}\r\r\n", the old CR followed by a whole new line end. Empty text stays empty with Keep but
    // gets one line end with Ensure.
    const FCase Cases[] = {
        {"a\nb", ETrailingLineEnd::Keep, "a\r\nb"},
        {"a\r\nb", ETrailingLineEnd::Keep, "a\r\nb"},
        {"a\r\n\nb\n", ETrailingLineEnd::Keep, "a\r\n\r\nb\r\n"},
        {"a\r\r\nb", ETrailingLineEnd::Keep, "a\r\r\nb"},
        {"a\rb", ETrailingLineEnd::Keep, "a\rb"},
        {"", ETrailingLineEnd::Keep, ""},
        {"", ETrailingLineEnd::Ensure, "\r\n"},
        {"}", ETrailingLineEnd::Ensure, "}\r\n"},
        {"}\n", ETrailingLineEnd::Ensure, "}\r\n"},
        {"}\r\n", ETrailingLineEnd::Ensure, "}\r\n"},
        {"}\r", ETrailingLineEnd::Ensure, "}\r\r\n"},
        {"{\n\t\"a\": 1\n}", ETrailingLineEnd::Ensure, "{\r\n\t\"a\": 1\r\n}\r\n"},
    };
    for (const FCase& Case : Cases)
    {
        // Prints the text with its control characters escaped, since raw CR and LF would garble
        // the failure message.
        EXPECT_EQ(FFileHelper::NormalizeLineEndingsToCrlf(Case.Text, Case.Trailing), Case.Expected)
            << testing::PrintToString(std::string(Case.Text));
    }
}
