// The current user-interface language (English or Spanish), the lookup that shows a catalogued text in it, and
// the language setting kept in Configuration/Language.json.
#pragma once

#include "Engine/Core/Json.h"

#include <optional>
#include <string>
#include <string_view>

// The text of the current language for either form of a catalogued text; any other text comes back unchanged.
// Returns a copy, so the result outlives a temporary argument. Callable from any thread.
std::string Localize(std::string_view Text);

// "es" when Spanish is the current language, else "en-US".
std::string GetLanguageCode();
bool IsSpanishLanguage();

// The culture the user interface formats with, set with the language ("en-US" or "es"). It is separate from the C
// library's locale, which stays "C" so that numbers in files and CSVs always use '.'.
std::string GetUiCulture();

// Accepts "en", "en-US", "es", "es-ES", "es-AR" and "es-US" in any case, with '_' for '-' and surrounding blanks;
// OutCode becomes "en-US" or "es". Anything else returns false and leaves OutCode unchanged.
bool NormalizeLanguageCode(std::string_view Input, std::string& OutCode);

// The KorvathLanguageSettings= value when not empty, else Configuration/Language.json in the saved-data folder.
std::string GetLanguageSettingsPath();

// What a language setting file and switch select, and the status word that says how.
struct FKorvathLanguageSetting
{
    std::string Code = "en-US";
    // "default-en-US" (no file), "loaded", "invalid-default-en-US", "unreadable-default-en-US", "command-line" or
    // "unsupported-default-en-US".
    std::string LoadStatus = "default-en-US";
};

// Reads the setting file at SettingsPath and then applies a KorvathLanguage= value when one is given. Changes no
// state of the language (LoadLanguage applies its answer); a file it refuses is recorded for the next save to keep
// (FKorvathSettingsFile).
FKorvathLanguageSetting ReadLanguageSetting(std::string_view SettingsPath, const std::optional<std::string>& Switch);

// Selects the language from the settings file and the command line. Runs once per process (module start-up);
// later calls do nothing. Game thread.
void LoadLanguage();

// Switches the language at once and saves it through a temporary file. False when the code is not supported
// (nothing changes) or the file could not be written (the language still applies to this session). Game thread.
bool SaveLanguage(std::string_view Code);

// The status word of the load ("default-en-US" until LoadLanguage has run).
std::string GetLanguageLoadStatus();

// The localised sentence the settings panel shows under the language row.
std::string GetLanguageSaveStatusText();

// The language section of the end-of-run reports: code, load status, path, save failure and the whole catalogue
// as shown in the current language.
FJsonObject BuildLanguageDiagnostics();
