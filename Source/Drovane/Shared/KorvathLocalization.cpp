/*
 * Holds the process-wide choice between English and Spanish, looks catalogue texts up in it, and
 * loads, saves and reports it. A requested code is normalised before ApplyLanguage reduces it to
 * one atomic flag. Localize reads that flag on each call, so a switch shows at the next lookup,
 * while texts already handed out stay as they were. LoadLanguage has to run before the first
 * SaveLanguage; run later, it could let the KorvathLanguage= switch override the language just
 * chosen.
 */
#include "Drovane/Shared/KorvathLocalization.h"

#include "Drovane/Shared/KorvathLocalizationCatalog.h"
#include "Drovane/Shared/KorvathSettingsFile.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Core/FileHelper.h"
#include "Engine/Core/Paths.h"

#include <atomic>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace
{
// Written on the game thread, read by Localize on any thread.
std::atomic<bool> bSpanishLanguage = false;
// Set on entry to the first LoadLanguage, before the file is read, so it marks that loading has
// begun and not that its result applies.
std::atomic<bool> bLanguageLoaded = false;
// Outcome of the latest write only: a later successful save clears it again.
std::atomic<bool> bLanguageSaveFailed = false;

// Guards LanguageLoadStatus, which is a string and so cannot be atomic.
std::mutex StatusMutex;
std::string LanguageLoadStatus = "default-en-US";

// Each text of the catalogue maps to the first pair, in table order, that holds it as either of its texts.
const std::unordered_map<std::string_view, const FKorvathCatalogEntry*>& GetCatalogIndex()
{
    // Built on first use; C++ guarantees that one thread initialises a local static while others
    // wait, which Localize relies on. The keys are views into the catalogue and the values point
    // at its entries, which works because the table lives as long as the process.
    static const std::unordered_map<std::string_view, const FKorvathCatalogEntry*> Index = []
    {
        std::unordered_map<std::string_view, const FKorvathCatalogEntry*> Built;
        for (const FKorvathCatalogEntry& Entry : GetLocalizationCatalog())
        {
            // emplace leaves an existing key alone, which makes the first pair win. With the pairs
            // (A, B) and (C, B) in that order, looking up B in Spanish gives A.
            Built.emplace(Entry.Spanish, &Entry);
            Built.emplace(Entry.English, &Entry);
        }
        return Built;
    }();
    return Index;
}

bool IsSpanishCode(std::string_view Code)
{
    // Only the bare two-letter code matches; "es-AR" would select English here, so callers pass
    // normalised codes.
    return Code.size() == 2 && (Code[0] == 'e' || Code[0] == 'E') && (Code[1] == 's' || Code[1] == 'S');
}

void ApplyLanguage(std::string_view Code)
{
    bSpanishLanguage.store(IsSpanishCode(Code));
}

void SetLoadStatus(std::string Status)
{
    std::lock_guard Lock(StatusMutex);
    LanguageLoadStatus = std::move(Status);
}

char ToLowerAscii(char Character)
{
    // Changes ASCII letters only, whatever the C locale; the bytes of a multi-byte UTF-8 character
    // pass through as they are.
    return Character >= 'A' && Character <= 'Z' ? static_cast<char>(Character - 'A' + 'a') : Character;
}

bool IsBlank(char Character)
{
    return Character == ' ' || Character == '\t' || Character == '\r' || Character == '\n' || Character == '\v' ||
           Character == '\f';
}
} // namespace

std::string Localize(std::string_view Text)
{
    const auto& Index = GetCatalogIndex();
    const auto Found = Index.find(Text);
    if (Found == Index.end())
    {
        return std::string(Text);
    }
    return std::string(bSpanishLanguage.load() ? Found->second->Spanish : Found->second->English);
}

std::string GetLanguageCode()
{
    return bSpanishLanguage.load() ? "es" : "en-US";
}

bool IsSpanishLanguage()
{
    return bSpanishLanguage.load();
}

std::string GetUiCulture()
{
    return GetLanguageCode();
}

bool NormalizeLanguageCode(std::string_view Input, std::string& OutCode)
{
    while (!Input.empty() && IsBlank(Input.front()))
    {
        Input.remove_prefix(1);
    }
    while (!Input.empty() && IsBlank(Input.back()))
    {
        Input.remove_suffix(1);
    }
    std::string Code;
    Code.reserve(Input.size());
    for (char Character : Input)
    {
        // " ES_ar " has been trimmed to "ES_ar" by now, becomes "es-ar" here and so ends as "es".
        Code.push_back(Character == '_' ? '-' : ToLowerAscii(Character));
    }

    if (Code == "en" || Code == "en-us")
    {
        OutCode = "en-US";
        return true;
    }
    if (Code == "es" || Code == "es-es" || Code == "es-ar" || Code == "es-us")
    {
        OutCode = "es";
        return true;
    }
    // Regions are matched by list and not by prefix, so "en-GB" is refused.
    return false;
}

std::string GetLanguageSettingsPath()
{
    const std::optional<std::string> Override = FCommandLine::Value("KorvathLanguageSettings");
    if (Override && !Override->empty())
    {
        return *Override;
    }
    return FPaths::Combine(FPaths::ConfigurationDir(), "Language.json");
}

FKorvathLanguageSetting ReadLanguageSetting(std::string_view SettingsPath, const std::optional<std::string>& Switch)
{
    FKorvathLanguageSetting Setting;

    std::string Text;
    switch (FKorvathSettingsFile::Load(Text, SettingsPath))
    {
    case EFileReadStatus::Ok:
    {
        const std::optional<FJsonObject> Root = FJson::ParseObject(Text);
        double Version = 0.0;
        std::string Language;
        std::string Code;
        // Each test relies on the one before it, and the short circuit keeps a missing root from
        // being dereferenced. A version other than 1 is refused even when its language would be
        // readable.
        if (Root && Root->TryGetNumberField("schemaVersion", Version) && Version == 1.0 &&
            Root->TryGetStringField("language", Language) && NormalizeLanguageCode(Language, Code))
        {
            Setting.Code = Code;
            Setting.LoadStatus = "loaded";
        }
        else
        {
            // Happens before the switch is looked at, so a bad file is recorded even when the
            // command line then decides the language.
            FKorvathSettingsFile::Refuse(SettingsPath);
            Setting.LoadStatus = "invalid-default-en-US";
        }
        break;
    }
    case EFileReadStatus::TooLarge:
        Setting.LoadStatus = "invalid-default-en-US";
        break;
    case EFileReadStatus::Unreadable:
        Setting.LoadStatus = "unreadable-default-en-US";
        break;
    // A missing file is no error: Setting keeps its initial en-US and "default-en-US".
    case EFileReadStatus::Missing:
        break;
    }

    // Comes after the file so that the switch wins. An unsupported value does not fall back to the
    // file: with "es" saved and KorvathLanguage=fr the result is "en-US".
    if (Switch)
    {
        std::string Code;
        if (NormalizeLanguageCode(*Switch, Code))
        {
            Setting.Code = Code;
            Setting.LoadStatus = "command-line";
        }
        else
        {
            Setting.Code = "en-US";
            Setting.LoadStatus = "unsupported-default-en-US";
        }
    }
    return Setting;
}

void LoadLanguage()
{
    // exchange sets the flag and returns its old value in one step, so only the first caller gets
    // past.
    if (bLanguageLoaded.exchange(true))
    {
        return;
    }
    const FKorvathLanguageSetting Setting =
        ReadLanguageSetting(GetLanguageSettingsPath(), FCommandLine::Value("KorvathLanguage"));
    SetLoadStatus(Setting.LoadStatus);
    ApplyLanguage(Setting.Code);
}

bool SaveLanguage(std::string_view Code)
{
    std::string Normalized;
    if (!NormalizeLanguageCode(Code, Normalized))
    {
        // Leaves bLanguageSaveFailed as it was, since no write was tried.
        return false;
    }
    // Applied before the write, so its outcome cannot hold the switch back.
    ApplyLanguage(Normalized);

    FJsonObject Root;
    Root.SetIntegerField("schemaVersion", 1);
    Root.SetStringField("language", Normalized);
    const std::string Text = FFileHelper::NormalizeLineEndingsToCrlf(FJson::Write(Root), ETrailingLineEnd::Ensure);

    // The temporary-then-rename write removes its temporary file itself when it fails.
    const bool bSaved = FKorvathSettingsFile::Save(Text, GetLanguageSettingsPath());
    bLanguageSaveFailed.store(!bSaved);
    return bSaved;
}

std::string GetLanguageLoadStatus()
{
    std::lock_guard Lock(StatusMutex);
    return LanguageLoadStatus;
}

std::string GetLanguageSaveStatusText()
{
    // These literals are lookup keys: one that differs from its catalogue text by a single byte
    // would appear in Spanish in both languages.
    return Localize(bLanguageSaveFailed.load()
                        ? "No se pudo guardar el idioma. Se aplicará sólo en esta sesión."
                        : "El idioma se guarda automáticamente. No cambia los ajustes del vehículo.");
}

FJsonObject BuildLanguageDiagnostics()
{
    FJsonObject Diagnostics;
    Diagnostics.SetStringField("language", GetLanguageCode());
    Diagnostics.SetStringField("loadStatus", GetLanguageLoadStatus());
    Diagnostics.SetStringField("settingsPath", GetLanguageSettingsPath());
    Diagnostics.SetBoolField("saveFailed", bLanguageSaveFailed.load());

    const std::span<const FKorvathCatalogEntry> Catalog = GetLocalizationCatalog();
    Diagnostics.SetIntegerField("catalogEntries", static_cast<int64_t>(Catalog.size()));
    std::vector<FJsonValue> Entries;
    Entries.reserve(Catalog.size());
    for (const FKorvathCatalogEntry& Entry : Catalog)
    {
        FJsonObject Item;
        Item.SetStringField("source", Entry.Spanish);
        // Goes through Localize instead of taking the entry's own text, so the report shows what
        // the user sees, including where an earlier pair holds the same text and wins.
        Item.SetStringField("text", Localize(Entry.Spanish));
        Entries.push_back(FJsonValue::MakeObject(std::move(Item)));
    }
    Diagnostics.SetArrayField("catalog", std::move(Entries));
    return Diagnostics;
}
