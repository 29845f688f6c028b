// Music.json: the player's music volume and mute switch, read leniently and written through a temporary file that
// then replaces the old one, so a failed write never loses the previous file.
#pragma once

#include <string>
#include <string_view>

struct FKorvathMusicSettings
{
    float Volume = 1.0f; // 0..1, applied on top of each cue's base volume
    bool bMuted = false;
};

// <saved-data directory>/Configuration/Music.json as a full path.
std::string GetMusicSettingsPath();

// Takes from Text what it holds validly: nothing unless it is a JSON object whose "schemaVersion" reads as exactly
// 1; then a finite "volume" (clamped to 0..1) and a bool "muted", each only when present and readable.
void ReadMusicSettings(std::string_view Text, FKorvathMusicSettings& InOutSettings);
// ReadMusicSettings of the file at Path; a file that cannot be read changes nothing.
void LoadMusicSettingsFile(std::string_view Path, FKorvathMusicSettings& InOutSettings);

// The file's text: the indented object {"schemaVersion", "volume", "muted"} with CR LF line ends and one CR LF after
// the closing brace.
std::string WriteMusicSettingsText(const FKorvathMusicSettings& Settings);
// Creates Path's folder, writes the text (UTF-8 with a byte-order mark) to Path + "." + 32 hex digits + ".tmp" and
// moves that over Path. False when any step failed; the temporary file is then removed and Path is untouched.
bool SaveMusicSettingsFile(const FKorvathMusicSettings& Settings, std::string_view Path);
