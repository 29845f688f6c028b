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
// 1; then a finite "volume" (clamped to 0..1) and a bool "muted", each only when present and readable. False when
// the text was refused whole.
bool ReadMusicSettings(std::string_view Text, FKorvathMusicSettings& InOutSettings);
// ReadMusicSettings of the file at Path; a file that cannot be read changes nothing. A file that is there but refused
// is kept by the next save (FKorvathSettingsFile).
void LoadMusicSettingsFile(std::string_view Path, FKorvathMusicSettings& InOutSettings);

// The file's text: the indented object {"schemaVersion", "volume", "muted"} with CR LF line ends and one CR LF after
// the closing brace.
std::string WriteMusicSettingsText(const FKorvathMusicSettings& Settings);
// Creates Path's folder, keeps a refused file under a free ".rejected" name, writes the text (UTF-8 with a byte-order
// mark) to a temporary file of a name unique to this save, flushes it and renames it over Path. False when any step
// failed; the temporary file is then removed and Path is untouched.
bool SaveMusicSettingsFile(const FKorvathMusicSettings& Settings, std::string_view Path);
