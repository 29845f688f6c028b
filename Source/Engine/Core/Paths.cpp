/*
 * Finds the project and saved-data folders and edits path text. The saved folder comes from the
 * command line if given there, else from a mutex-guarded override, else from the project folder,
 * which is searched for once and then cached. Filesystem queries report failure through error
 * codes, so a failed lookup leads to the next fallback instead of a filesystem exception. The
 * remaining functions work on the text alone, except that making a path absolute may read the
 * working folder.
 */
#include "Engine/Core/Paths.h"

#include "Engine/Core/CommandLine.h"

#include <filesystem>
#include <mutex>
#include <system_error>

namespace
{
bool IsDirectory(const std::filesystem::path& Path)
{
    // The error_code overload makes a missing or unreadable path simply count as no directory.
    std::error_code Error;
    return std::filesystem::is_directory(Path, Error);
}

std::string WithoutTrailingSlash(std::string Path)
{
    // The size test keeps the root "/" from being stripped to an empty string.
    while (Path.size() > 1 && Path.back() == '/')
    {
        Path.pop_back();
    }
    return Path;
}

std::string ExecutableDir()
{
    std::error_code Error;
    // On Linux this link names the running binary, so the result does not depend on the folder the
    // program was started from.
    const std::filesystem::path Executable = std::filesystem::read_symlink("/proc/self/exe", Error);
    if (Error || Executable.empty())
    {
        const std::filesystem::path Working = std::filesystem::current_path(Error);
        return Error ? std::string(".") : Working.string();
    }
    return Executable.parent_path().string();
}

std::mutex DefaultSavedDirMutex;
std::string DefaultSavedDirOverride; // guarded by DefaultSavedDirMutex; empty: the project's Saved folder

std::string FindProjectDir()
{
#ifdef DROVANE_PROJECT_DIR
    if (IsDirectory(std::filesystem::path(DROVANE_PROJECT_DIR) / "Content"))
    {
        return WithoutTrailingSlash(DROVANE_PROJECT_DIR);
    }
#endif
    const std::filesystem::path Start(ExecutableDir());
    for (std::filesystem::path Folder = Start; !Folder.empty(); Folder = Folder.parent_path())
    {
        if (IsDirectory(Folder / "Content"))
        {
            return WithoutTrailingSlash(Folder.string());
        }
        // The root is its own parent, so the walk would never end without this test. A relative
        // start such as "." ends through the empty parent in the loop condition instead.
        if (Folder == Folder.parent_path())
        {
            break;
        }
    }
    return WithoutTrailingSlash(Start.string());
}

// The file-name part's extension dot, or npos when the name has none (a leading dot does not count).
std::size_t ExtensionDot(std::string_view Path)
{
    const std::size_t Slash = Path.rfind('/');
    const std::size_t NameStart = Slash == std::string_view::npos ? 0 : Slash + 1;
    const std::size_t Dot = Path.rfind('.');
    // One comparison covers two cases: in "a.b/c" the last dot (1) lies before the name (4), and
    // in ".hidden" it is the name's first character (0).
    if (Dot == std::string_view::npos || Dot <= NameStart)
    {
        return std::string_view::npos;
    }
    return Dot;
}
} // namespace

std::string FPaths::ProjectDir()
{
    // The static is initialised once, even with several threads calling, so a Content folder that
    // appears later is not noticed.
    static const std::string Dir = FindProjectDir();
    return Dir;
}

std::string FPaths::SavedDir()
{
    const std::optional<std::string> Override = FCommandLine::Value("SavedDir");
    if (Override && !Override->empty())
    {
        return ConvertRelativePathToFull(*Override);
    }
    return DefaultSavedDir();
}

std::string FPaths::DefaultSavedDir()
{
    {
        // The inner scope releases the lock before ProjectDir() runs, whose first call searches
        // the filesystem. The override is copied while the lock is still held.
        std::lock_guard Lock(DefaultSavedDirMutex);
        if (!DefaultSavedDirOverride.empty())
        {
            return DefaultSavedDirOverride;
        }
    }
    return Combine(ProjectDir(), "Saved");
}

void FPaths::SetDefaultSavedDir(std::string_view Path)
{
    // Emptiness is tested first because an empty path would otherwise resolve to the working
    // folder instead of clearing the override. The path is resolved before the lock is taken,
    // keeping that work outside it.
    std::string Full = Path.empty() ? std::string() : WithoutTrailingSlash(ConvertRelativePathToFull(Path));
    std::lock_guard Lock(DefaultSavedDirMutex);
    DefaultSavedDirOverride = std::move(Full);
}

std::string FPaths::ConfigurationDir()
{
    return Combine(SavedDir(), "Configuration");
}

std::string FPaths::Combine(std::string_view A, std::string_view B)
{
    if (A.empty())
    {
        return std::string(B);
    }
    if (B.empty())
    {
        return std::string(A);
    }
    while (A.size() > 1 && A.back() == '/')
    {
        A.remove_suffix(1);
    }
    while (!B.empty() && B.front() == '/')
    {
        B.remove_prefix(1);
    }
    std::string Result(A);
    // Only a root A still ends in '/' here: "/" and "/x" give "/x", while "a//" and "//b" give
    // "a/b".
    if (Result.back() != '/')
    {
        Result += '/';
    }
    Result += B;
    return Result;
}

std::string FPaths::Combine(std::string_view A, std::string_view B, std::string_view C)
{
    return Combine(Combine(A, B), C);
}

bool FPaths::MakeDirectoryTree(std::string_view Path)
{
    if (Path.empty())
    {
        return false;
    }
    const std::filesystem::path Folder{std::string(Path)};
    std::error_code Error;
    // The return value is ignored because it is false for a folder that already existed; the check
    // afterwards decides.
    std::filesystem::create_directories(Folder, Error);
    return IsDirectory(Folder);
}

bool FPaths::IsRelative(std::string_view Path)
{
    return Path.empty() || Path.front() != '/';
}

std::string FPaths::ConvertRelativePathToFull(std::string_view Path, std::string_view BasePath)
{
    std::filesystem::path Full{std::string(Path)};
    if (IsRelative(Path))
    {
        std::filesystem::path Base{std::string(BasePath)};
        if (BasePath.empty())
        {
            std::error_code Error;
            Base = std::filesystem::current_path(Error);
        }
        Full = Base / Full;
    }
    // Normalising keeps a final slash, so "/a/b/../c/" becomes "/a/c/" and then "/a/c". Symbolic
    // links are not followed.
    return WithoutTrailingSlash(Full.lexically_normal().string());
}

std::string FPaths::GetPath(std::string_view Path)
{
    const std::size_t Slash = Path.rfind('/');
    if (Slash == std::string_view::npos)
    {
        return {};
    }
    // A slash at index 0 would leave an empty string, which already means that there is no folder
    // part.
    return Slash == 0 ? std::string("/") : std::string(Path.substr(0, Slash));
}

std::string FPaths::GetCleanFilename(std::string_view Path)
{
    const std::size_t Slash = Path.rfind('/');
    return std::string(Slash == std::string_view::npos ? Path : Path.substr(Slash + 1));
}

std::string FPaths::GetBaseFilename(std::string_view Path)
{
    const std::string Name = GetCleanFilename(Path);
    const std::size_t Dot = ExtensionDot(Name);
    return Dot == std::string::npos ? Name : Name.substr(0, Dot);
}

std::string FPaths::GetExtension(std::string_view Path)
{
    const std::size_t Dot = ExtensionDot(Path);
    return Dot == std::string_view::npos ? std::string() : std::string(Path.substr(Dot + 1));
}

std::string FPaths::ChangeExtension(std::string_view Path, std::string_view NewExtension)
{
    const std::size_t Dot = ExtensionDot(Path);
    if (Dot == std::string_view::npos)
    {
        return std::string(Path);
    }
    if (!NewExtension.empty() && NewExtension.front() == '.')
    {
        NewExtension.remove_prefix(1);
    }
    // Only the last extension is cut: "a/b.tar.gz" with "zip" gives "a/b.tar.zip".
    std::string Result(Path.substr(0, Dot));
    if (!NewExtension.empty())
    {
        Result += '.';
        Result += NewExtension;
    }
    return Result;
}
