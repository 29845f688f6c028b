// The eight switches of the driving HUD's panels: one process-wide record kept in Configuration/Hud.json, read on
// first use and written back on every change. Game thread only.
#pragma once

#include <cstdint>
#include <string>

// A panel's index: its switch's position in FKorvathHudSettings::Panels and its key in Hud.json.
enum class EKorvathHudPanel : std::uint8_t
{
    Exhibition = 0, // title, location and hour
    Driving = 1,    // speed, gear, engine figures and drivetrain
    Brakes = 2,     // brakes and driving assists
    Tires = 3,      // tyre contact and the input-device line
    Motion = 4,     // acceleration XYZ
    Rcs = 5,        // RCS state and resources
    Controls = 6,   // controls help
    Thrust = 7,     // RCS thrust per bank
};

inline constexpr std::uint8_t KorvathHudPanelCount = 8;

// The Hud.json key of a panel index ("exhibition" to "thrust"); empty for an index of 8 or more.
const char* GetHudPanelKey(std::uint8_t Panel);

struct FKorvathHudSettings
{
    bool Panels[KorvathHudPanelCount] = {true, true, true, true, true, true, true, true};
    // The last SaveHudSettings failed; cleared by the next successful save.
    bool bSaveFailed = false;
};

// The KorvathHudSettings= value when it is not empty, else Configuration/Hud.json in the saved-data folder. Read on
// every call, so loading and saving use one path.
std::string GetHudSettingsPath();

// A new record from the file at GetHudSettingsPath(): defaults when the file is missing, unreadable, not JSON or not
// "schemaVersion" 1; a missing "thrust" switch follows "motion". A file that is there but refused is kept by the next
// save (FKorvathSettingsFile).
FKorvathHudSettings LoadHudSettings();

// The process-wide record, loaded on the first call; never reloaded.
FKorvathHudSettings& GetHudSettings();

// Writes Settings through a temporary file of a name unique to this save, renamed over Hud.json after a refused file
// there was kept under a free ".rejected" name, and records the outcome in Settings.bSaveFailed; the switches in
// memory stay as they are either way.
void SaveHudSettings(FKorvathHudSettings& Settings);

// False for an index of 8 or more.
bool IsHudPanelEnabled(std::uint8_t Panel);

// Stores the switch and saves the whole record at once, also when nothing changed; an index of 8 or more is ignored.
void SetHudPanelEnabled(std::uint8_t Panel, bool bEnabled);

// The localised status line of the settings panel's HUD section: the failure text after a failed save.
std::string GetHudSaveStatusText();
