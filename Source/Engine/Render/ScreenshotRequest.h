// Screenshot requests: game code asks for a PNG of the next rendered frame; the renderer takes the pixels at the
// end of that frame (after the UI overlay when the UI is shown) and a background thread writes the file, so the
// game thread never waits for the encoder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class FScreenshotRequest
{
public:
    // Filename: a path, made absolute under SavedDir()/Screenshots when relative; ".png" is added when it has no
    // extension. With bAddFilenameSuffix the first free "_NNNNN" is appended to the name. A later request in the
    // same frame replaces an earlier one. Game thread.
    static void RequestScreenshot(std::string_view Filename, bool bShowUI, bool bAddFilenameSuffix);
    static bool IsScreenshotRequested();
    // The resolved path of the pending request, or empty.
    static std::string GetFilename();
    static bool ShouldShowUI();
    // Hands the request to the caller (the renderer) and clears it; nothing when none is pending.
    struct FPending
    {
        std::string FilePath;
        bool bShowUI = true;
    };
    static std::optional<FPending> TakePending();
    // Drops a pending request (a null renderer has no frame to take it from).
    static void Cancel();

    // Waits until every write already handed over has finished. Returns how many of them failed.
    static std::int32_t FlushWrites();
    // The path of the last file written successfully, or empty.
    static std::string GetLastWrittenPath();
};
