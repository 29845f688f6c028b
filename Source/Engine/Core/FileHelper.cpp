/*
 * Reads, writes, replaces, moves and deletes whole files through POSIX calls, and rewrites line
 * ends in memory. Loading goes through ReadFileRaw and then drops a byte-order mark. The atomic
 * save writes a temporary beside the target and renames it over, so a reader opening the path
 * finds the old file or the new one. Moving renames directly where it can; across file systems it
 * reads the raw bytes and hands them to the atomic save. Several branches choose by errno, so no
 * other system call may come between the failing call and that test.
 */
#include "Engine/Core/FileHelper.h"

#include "Engine/Core/Paths.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

// Closes the descriptor on every path out of a function unless released.
class FFileDescriptor
{
public:
    explicit FFileDescriptor(int InDescriptor) : Descriptor(InDescriptor) {}
    ~FFileDescriptor()
    {
        if (Descriptor >= 0)
        {
            ::close(Descriptor);
        }
    }
    FFileDescriptor(const FFileDescriptor&) = delete;
    FFileDescriptor& operator=(const FFileDescriptor&) = delete;

    int Get() const { return Descriptor; }
    bool IsValid() const { return Descriptor >= 0; }
    // Closes now and reports whether the close succeeded (a deferred write error shows here).
    bool Close()
    {
        // The descriptor is forgotten before it is closed, so the destructor does not close the
        // same number again, which may by then belong to another file. A second Close does nothing
        // and returns true.
        const int Closing = Descriptor;
        Descriptor = -1;
        return Closing < 0 || ::close(Closing) == 0;
    }

private:
    int Descriptor;
};

std::string ToPath(std::string_view Path)
{
    // The system calls need a terminating NUL, which a string_view does not promise.
    return std::string(Path);
}

bool WriteAll(int Descriptor, std::string_view Bytes)
{
    while (!Bytes.empty())
    {
        // write may accept fewer bytes than it was given; the accepted part is cut off below and
        // the loop sends the rest. A call interrupted by a signal is repeated with the same bytes.
        const ssize_t Written = ::write(Descriptor, Bytes.data(), Bytes.size());
        if (Written < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            return false;
        }
        Bytes.remove_prefix(static_cast<std::size_t>(Written));
    }
    return true;
}

bool WriteEncoded(int Descriptor, std::string_view Text, EFileEncoding Encoding)
{
    return (Encoding != EFileEncoding::Utf8WithBom || WriteAll(Descriptor, Utf8Bom)) && WriteAll(Descriptor, Text);
}

bool SyncFolderOf(const std::string& Path)
{
    // A rename changes the folder, so flushing the file alone does not make its new name durable.
    // A path without a folder part means the current folder.
    std::string Folder = FPaths::GetPath(Path);
    if (Folder.empty())
    {
        Folder = ".";
    }
    FFileDescriptor Directory(::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return Directory.IsValid() && ::fsync(Directory.Get()) == 0;
}

// Writes the bytes to a fresh file next to Path and returns its name, or an empty string after removing what it
// created. The name is unique per process and call, so concurrent saves of one file never share a temporary.
std::string WriteTemporaryNextTo(const std::string& Path, std::string_view Text, EFileEncoding Encoding,
                                 EFileDurability Durability)
{
    static std::atomic<std::uint64_t> Counter{0};
    for (int Attempt = 0; Attempt < 16; ++Attempt)
    {
        // In process 812 with the counter at 3, "user.ini" gives "user.ini.tmp-812-3". Staying in
        // the same folder keeps the later rename within one file system.
        const std::string Temporary = Path + ".tmp-" + std::to_string(::getpid()) + "-" +
                                      std::to_string(Counter.fetch_add(1, std::memory_order_relaxed));
        // O_EXCL refuses a name that already exists, such as one left by an earlier process with
        // the same id. The loop then goes on to the next counter value, for at most 16 names.
        FFileDescriptor File(::open(Temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (!File.IsValid())
        {
            if (errno == EEXIST)
            {
                continue;
            }
            return {};
        }
        const bool bWritten = WriteEncoded(File.Get(), Text, Encoding) &&
                              (Durability == EFileDurability::Unflushed || ::fsync(File.Get()) == 0);
        // Close stands first so that it also runs after a failed write; its own failure discards
        // the temporary as well.
        if (File.Close() && bWritten)
        {
            return Temporary;
        }
        ::unlink(Temporary.c_str());
        return {};
    }
    return {};
}

// Stops once Out holds more than Limit bytes.
bool ReadAll(int Descriptor, std::string& Out, std::size_t Limit)
{
    char Buffer[65536];
    // A file of exactly Limit bytes needs one more read to see its end, hence <= and not <. Going
    // over the limit also returns true, and the caller tells the two apart by the size.
    while (Out.size() <= Limit)
    {
        const ssize_t Count = ::read(Descriptor, Buffer, sizeof(Buffer));
        if (Count == 0)
        {
            return true;
        }
        if (Count < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            return false;
        }
        Out.append(Buffer, static_cast<std::size_t>(Count));
    }
    return true;
}
// The file's bytes as they are, byte-order mark included.
EFileReadStatus ReadFileRaw(std::string& OutBytes, const std::string& Path,
                            std::size_t MaxBytes = std::numeric_limits<std::size_t>::max())
{
    FFileDescriptor File(::open(Path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!File.IsValid())
    {
        // ENOTDIR means that a parent in the path is not a folder, so no file can be there either.
        return (errno == ENOENT || errno == ENOTDIR) ? EFileReadStatus::Missing : EFileReadStatus::Unreadable;
    }
    struct stat Status = {};
    // Opening a folder for reading succeeds, so the type has to be checked. fstat asks about the
    // file that was opened, even if the path has since been given to another.
    if (::fstat(File.Get(), &Status) != 0 || !S_ISREG(Status.st_mode))
    {
        return EFileReadStatus::Unreadable;
    }
    if (static_cast<std::uint64_t>(Status.st_size) > MaxBytes)
    {
        return EFileReadStatus::TooLarge;
    }
    std::string Bytes;
    // The size is a hint that spares reallocations; ReadAll goes on to the real end of the file.
    Bytes.reserve(static_cast<std::size_t>(Status.st_size));
    if (!ReadAll(File.Get(), Bytes, MaxBytes))
    {
        return EFileReadStatus::Unreadable;
    }
    if (Bytes.size() > MaxBytes)
    {
        // The file grew while it was read.
        return EFileReadStatus::TooLarge;
    }
    OutBytes = std::move(Bytes);
    return EFileReadStatus::Ok;
}
} // namespace

EFileReadStatus FFileHelper::LoadFileToString(std::string& OutText, std::string_view Path, std::size_t MaxBytes)
{
    OutText.clear();
    std::string Text;
    const EFileReadStatus Status = ReadFileRaw(Text, ToPath(Path), MaxBytes);
    if (Status != EFileReadStatus::Ok)
    {
        return Status;
    }
    // substr gives less than three bytes for a shorter text, so an empty file simply compares
    // unequal.
    if (std::string_view(Text).substr(0, Utf8Bom.size()) == Utf8Bom)
    {
        Text.erase(0, Utf8Bom.size());
    }
    OutText = std::move(Text);
    return EFileReadStatus::Ok;
}

bool FFileHelper::SaveStringToFile(std::string_view Text, std::string_view Path, EFileEncoding Encoding)
{
    const std::string FilePath = ToPath(Path);
    FFileDescriptor File(::open(FilePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!File.IsValid())
    {
        return false;
    }
    const bool bWritten = WriteEncoded(File.Get(), Text, Encoding);
    return File.Close() && bWritten;
}

bool FFileHelper::SaveAtomically(std::string_view Text, std::string_view Path, EFileEncoding Encoding,
                                 EFileDurability Durability)
{
    const std::string Target = ToPath(Path);
    // The rename would fail on a folder anyway; refusing here avoids writing a temporary first.
    if (Target.empty() || DirectoryExists(Target))
    {
        return false;
    }
    const std::string Temporary = WriteTemporaryNextTo(Target, Text, Encoding, Durability);
    if (Temporary.empty())
    {
        return false;
    }
    if (::rename(Temporary.c_str(), Target.c_str()) != 0)
    {
        ::unlink(Temporary.c_str());
        return false;
    }
    // The new content is in place; a failed folder flush only weakens durability across a power cut.
    if (Durability == EFileDurability::Flushed)
    {
        SyncFolderOf(Target);
    }
    return true;
}

bool FFileHelper::MoveFileReplacing(std::string_view From, std::string_view To)
{
    const std::string Source = ToPath(From);
    const std::string Target = ToPath(To);
    // rename would move a folder too, so the source must be a regular file or a link to one.
    if (!FileExists(Source) || DirectoryExists(Target))
    {
        return false;
    }
    if (::rename(Source.c_str(), Target.c_str()) == 0)
    {
        SyncFolderOf(Target);
        return true;
    }
    if (errno != EXDEV)
    {
        return false;
    }
    // Another file system: copy through a temporary beside the target, then drop the source.
    std::string Content;
    // ReadFileRaw keeps a byte-order mark and Utf8 adds none, so the copy matches the source byte
    // for byte.
    if (ReadFileRaw(Content, Source) != EFileReadStatus::Ok || !SaveAtomically(Content, Target, EFileEncoding::Utf8))
    {
        return false;
    }
    // When the source cannot be removed the result is false, although the target already holds the
    // content.
    return ::unlink(Source.c_str()) == 0;
}

bool FFileHelper::MoveAsideNumbered(std::string_view Path, std::string_view Suffix, int Names)
{
    const std::string Source = ToPath(Path);
    struct stat Status = {};
    // lstat looks at the path itself, so a link whose target is gone still counts as present and
    // is moved aside.
    if (::lstat(Source.c_str(), &Status) != 0)
    {
        return errno == ENOENT || errno == ENOTDIR;
    }
    if (S_ISDIR(Status.st_mode))
    {
        return false;
    }
    const std::string Base = Source + std::string(Suffix);
    for (int Index = 0; Index < Names; ++Index)
    {
        // With Suffix ".bad" and Names 3, "a.ini" tries "a.ini.bad", "a.ini.bad.1" and
        // "a.ini.bad.2". With Names 0 the loop does not run and the result is false.
        const std::string Candidate = Index == 0 ? Base : Base + "." + std::to_string(Index);
        // The flag makes the check for a free name and the rename one step in the kernel.
        if (::renameat2(AT_FDCWD, Source.c_str(), AT_FDCWD, Candidate.c_str(), RENAME_NOREPLACE) == 0)
        {
            SyncFolderOf(Candidate);
            return true;
        }
        if (errno == EEXIST)
        {
            continue;
        }
        // These three codes are how a kernel or file system turns down the flag itself; a
        // different error ends the search.
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        {
            return false;
        }
        // A file system without the no-replace rename: a free name is taken as it is found.
        struct stat Existing = {};
        if (::lstat(Candidate.c_str(), &Existing) == 0)
        {
            continue;
        }
        if (::rename(Source.c_str(), Candidate.c_str()) == 0)
        {
            SyncFolderOf(Candidate);
            return true;
        }
        return false;
    }
    return false;
}

bool FFileHelper::DeleteFile(std::string_view Path)
{
    const std::string FilePath = ToPath(Path);
    if (DirectoryExists(FilePath))
    {
        return false;
    }
    return ::unlink(FilePath.c_str()) == 0 || errno == ENOENT || errno == ENOTDIR;
}

bool FFileHelper::FileExists(std::string_view Path)
{
    struct stat Status = {};
    // stat follows links, so a link whose target is gone gives false here.
    return ::stat(ToPath(Path).c_str(), &Status) == 0 && S_ISREG(Status.st_mode);
}

bool FFileHelper::DirectoryExists(std::string_view Path)
{
    struct stat Status = {};
    return ::stat(ToPath(Path).c_str(), &Status) == 0 && S_ISDIR(Status.st_mode);
}

std::string FFileHelper::NormalizeLineEndingsToCrlf(std::string_view Text, ETrailingLineEnd Trailing)
{
    std::string Result;
    // Leaves room for one added CR per sixteen bytes and for a trailing pair; a text with shorter
    // lines just makes the string grow.
    Result.reserve(Text.size() + Text.size() / 16 + 2);
    for (std::size_t Index = 0; Index < Text.size(); ++Index)
    {
        const char C = Text[Index];
        // Dropping this CR keeps an existing pair from turning into CR CR LF: "a\r\nb\nc\rd"
        // becomes "a\r\nb\r\nc\rd".
        if (C == '\r' && Index + 1 < Text.size() && Text[Index + 1] == '\n')
        {
            continue; // the LF that follows writes the pair
        }
        if (C == '\n')
        {
            Result += "\r\n";
        }
        else
        {
            Result += C;
        }
    }
    // An empty text becomes one CR LF. A lone CR at the end does not count as a line end, so "a\r"
    // becomes "a\r\r\n".
    if (Trailing == ETrailingLineEnd::Ensure &&
        !(Result.size() >= 2 && Result[Result.size() - 2] == '\r' && Result.back() == '\n'))
    {
        Result += "\r\n";
    }
    return Result;
}
