#include "Drovane/Vehicle/SelfTest/KorvathReportFile.h"

#include "Engine/Core/Paths.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <system_error>

namespace
{
// The longest name the file systems take for one part of a path, and for a whole path.
constexpr std::size_t LongestName = NAME_MAX;
constexpr std::size_t LongestPath = PATH_MAX - 1;

std::string Quoted(const std::string& Path)
{
    return "\"" + Path + "\"";
}
} // namespace

std::string WriteKorvathEvidenceFile(std::string_view Text, const std::string& Path, EFileEncoding Encoding)
{
    if (Path.empty())
    {
        return "no file was named";
    }
    const std::string Folder = FPaths::GetPath(Path);
    if ((Folder.empty() || FPaths::MakeDirectoryTree(Folder)) && FFileHelper::SaveAtomically(Text, Path, Encoding))
    {
        return {};
    }
    return DescribeUnwritablePath(Path);
}

std::string DescribeUnwritablePath(const std::string& Path)
{
    namespace fs = std::filesystem;
    const fs::path File(Path);
    if (Path.size() > LongestPath)
    {
        return Quoted(Path.substr(0, 80) + "...") + " is too long a path (" + std::to_string(Path.size()) +
               " characters)";
    }
    for (const fs::path& Part : File)
    {
        if (Part.native().size() > LongestName)
        {
            return Quoted(Path) + " has a name longer than " + std::to_string(LongestName) + " characters";
        }
    }
    std::error_code Error;
    if (fs::is_directory(File, Error))
    {
        return Quoted(Path) + " is a folder, not a file";
    }
    // The nearest part of the path that exists decides: a file in the way, or a folder that refuses the write.
    fs::path Existing = File.parent_path();
    while (!Existing.empty() && !fs::exists(Existing, Error))
    {
        Existing = Existing.parent_path();
    }
    if (Existing.empty())
    {
        Existing = fs::current_path(Error);
    }
    if (!fs::is_directory(Existing, Error))
    {
        return Quoted(Existing.string()) + " is a file, so " + Quoted(Path) + " cannot be made under it";
    }
    const fs::path Folder = File.parent_path().empty() ? Existing : File.parent_path();
    if (Existing != Folder)
    {
        return ::access(Existing.c_str(), W_OK | X_OK) != 0
                   ? "the folder " + Quoted(Folder.string()) + " cannot be made: " + Quoted(Existing.string()) +
                         " is not writable"
                   : "the folder " + Quoted(Folder.string()) + " could not be made in " + Quoted(Existing.string());
    }
    if (::access(Folder.c_str(), W_OK | X_OK) != 0)
    {
        return "the folder " + Quoted(Folder.string()) + " is not writable";
    }
    // A file system of no blocks (a kernel's own) reports no free space without being full.
    struct statvfs Space = {};
    if (::statvfs(Folder.c_str(), &Space) == 0 && Space.f_blocks > 0 && Space.f_bavail == 0)
    {
        return "the disk holding " + Quoted(Folder.string()) + " is full";
    }
    return Quoted(Path) + " could not be written";
}
