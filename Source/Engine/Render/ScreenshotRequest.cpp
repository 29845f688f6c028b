/*
 * Keeps at most one pending screenshot request behind a mutex. A request has its final path worked
 * out when it is made, replaces whatever was pending, and stays readable through the getters until
 * it is taken or cancelled. Flushing and the last written path are passed straight to the writer,
 * which holds its own state.
 */
#include "Engine/Render/ScreenshotRequest.h"

#include "Engine/Core/Paths.h"
#include "Engine/Render/ScreenshotWriter.h"

#include <cstdio>
#include <filesystem>
#include <mutex>

namespace
{
std::mutex RequestMutex; // guards Pending
std::optional<FScreenshotRequest::FPending> Pending;

std::string ResolvePath(std::string_view Filename, bool bAddSuffix)
{
    std::string Path(Filename);
    if (Path.empty())
    {
        Path = "ScreenShot";
        bAddSuffix = true;
    }
    if (FPaths::IsRelative(Path))
    {
        Path = FPaths::Combine(FPaths::SavedDir(), "Screenshots", Path);
    }
    std::filesystem::path File(Path);
    if (!File.has_extension())
    {
        File += ".png";
    }
    if (!bAddSuffix)
    {
        return File.string();
    }
    const std::filesystem::path Stem = File.parent_path() / File.stem();
    const std::string Extension = File.extension().string();
    // Tries _00000, _00001 and so on, returning the first name not found on disk. A failed
    // existence check counts as not found, and if every number is taken the name without a suffix
    // is returned.
    for (int Index = 0; Index < 100000; ++Index)
    {
        char Suffix[16];
        std::snprintf(Suffix, sizeof(Suffix), "_%05d", Index);
        const std::string Candidate = Stem.string() + Suffix + Extension;
        std::error_code Error;
        if (!std::filesystem::exists(Candidate, Error))
        {
            return Candidate;
        }
    }
    return File.string();
}
} // namespace

void FScreenshotRequest::RequestScreenshot(std::string_view Filename, bool bShowUI, bool bAddFilenameSuffix)
{
    // Resolved before locking, so the disk probing never holds up other callers.
    FPending Request{ResolvePath(Filename, bAddFilenameSuffix), bShowUI};
    std::lock_guard Lock(RequestMutex);
    Pending = std::move(Request);
}

bool FScreenshotRequest::IsScreenshotRequested()
{
    std::lock_guard Lock(RequestMutex);
    return Pending.has_value();
}

std::string FScreenshotRequest::GetFilename()
{
    std::lock_guard Lock(RequestMutex);
    return Pending ? Pending->FilePath : std::string();
}

bool FScreenshotRequest::ShouldShowUI()
{
    std::lock_guard Lock(RequestMutex);
    // With nothing pending the answer is true, the same as the field's default.
    return Pending ? Pending->bShowUI : true;
}

std::optional<FScreenshotRequest::FPending> FScreenshotRequest::TakePending()
{
    std::lock_guard Lock(RequestMutex);
    std::optional<FPending> Taken = std::move(Pending);
    // Moving from an optional leaves it engaged, so without this reset the request would still
    // look pending.
    Pending.reset();
    return Taken;
}

void FScreenshotRequest::Cancel()
{
    std::lock_guard Lock(RequestMutex);
    Pending.reset();
}

std::int32_t FScreenshotRequest::FlushWrites()
{
    return FScreenshotWriter::Get().Flush();
}

std::string FScreenshotRequest::GetLastWrittenPath()
{
    return FScreenshotWriter::Get().GetLastWrittenPath();
}
