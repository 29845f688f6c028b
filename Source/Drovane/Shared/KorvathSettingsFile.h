// The one way every settings file of the game is read and written: a size limit on reading, a refused file kept
// beside the new one before a save replaces it, and the crash-safe replace through a temporary file.
#pragma once

#include "Engine/Core/FileHelper.h"
#include "Engine/Core/Json.h"

#include <cstddef>
#include <string>
#include <string_view>

// What reading a settings file as one JSON object came to.
enum class EKorvathSettingsFileLoad
{
    NotRead, // missing or unreadable: nothing changed
    Invalid, // not JSON, its root no object, or longer than a settings file can be (refused): nothing changed
    Loaded,  // the object was read
};

struct FKorvathSettingsFile
{
    // Bytes: a settings file is a few kilobytes, and a longer text is no settings file; reading and parsing one
    // would only hold up the start.
    static constexpr std::size_t MaxBytes = 4u << 20;
    // Names a refused file may be kept under: "<name>.rejected", then "<name>.rejected.1" to ".rejected.999".
    static constexpr int RejectedNames = 1000;
    static constexpr std::string_view RejectedSuffix = ".rejected";

    // Reads the file at Path as FFileHelper::LoadFileToString does, with MaxBytes as the limit. A file that is there
    // but could not be read, or is too large, counts as refused (see Refuse).
    [[nodiscard]] static EFileReadStatus Load(std::string& OutText, std::string_view Path);
    // Load, then the text parsed as one JSON object into OutObject; a text that is no JSON object is refused.
    [[nodiscard]] static EKorvathSettingsFileLoad LoadObject(FJsonObject& OutObject, std::string_view Path);

    // Records that the reader refused the file at Path, so that the next Save to that path keeps it. Any thread.
    static void Refuse(std::string_view Path);
    static bool IsRefused(std::string_view Path);

    // Creates Path's folder with its missing parents; when the file at Path was refused, first moves it to the first
    // free rejected name (an older copy is never replaced); then writes Text, UTF-8 with a byte-order mark, to a
    // temporary file that is flushed and renamed over Path. True when the new file is in place. After a failure a
    // refused file is either still at Path (and still recorded) or already kept under its rejected name, and any
    // other file at Path is as it was.
    [[nodiscard]] static bool Save(std::string_view Text, std::string_view Path);
};
