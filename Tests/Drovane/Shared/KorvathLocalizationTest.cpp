/*
 * Tests the two-language text catalogue and the saved language choice, from the lookup of a string
 * to the bytes of the settings file. The current language and the command line belong to the whole
 * process, so tests that save first point the command line at a scratch folder or a settings path
 * of their own. SaveLanguage then writes the file and switches the language that Localize uses,
 * while ReadLanguageSetting judges a given file and switch and returns a code with a status.
 */
#include "Drovane/Shared/KorvathLocalization.h"

#include "Drovane/Shared/KorvathLocalizationCatalog.h"
#include "Engine/Core/CommandLine.h"
#include "ScratchDirectory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
const std::string LanguageFixtures = std::string(DROVANE_FIXTURES_DIR) + "/Shared/Language/";

// Switches the session language through the real save path, into a scratch saved-data folder.
void SelectLanguage(const FScratchDirectory& Saved, const char* Code)
{
    // SaveLanguage finds its folder through the command line, so the folder must be set first.
    // ASSERT_TRUE returns from this helper alone; the calling test goes on after a failed save.
    FCommandLine::Set("-SavedDir=" + Saved.Path());
    ASSERT_TRUE(SaveLanguage(Code));
}

std::vector<std::string> Placeholders(std::string_view Text)
{
    // Matches a percent sign, optional flags, width and precision, and one closing letter or
    // second percent sign. "%02d:%02d" gives two entries of "%02d", and "%%s" gives "%%" and not
    // "%s". A percent sign before a space, as in "40% de", gives none.
    static const std::regex Pattern("%[-+#0-9.]*[a-zA-Z%]");
    std::vector<std::string> Found;
    const std::string Copy(Text);
    for (auto It = std::sregex_iterator(Copy.begin(), Copy.end(), Pattern); It != std::sregex_iterator(); ++It)
    {
        Found.push_back(It->str());
    }
    return Found;
}
} // namespace

TEST(KorvathLocalization, CatalogueHoldsEveryPairOnceWithMatchingPlaceholders)
{
    const auto Catalog = GetLocalizationCatalog();
    // The diagnostics test expects the same count, so adding or removing a pair changes both.
    EXPECT_EQ(Catalog.size(), 494u);

    std::set<std::string_view> Spanish;
    std::map<std::string_view, int> EnglishUses;
    for (const FKorvathCatalogEntry& Entry : Catalog)
    {
        EXPECT_TRUE(Spanish.insert(Entry.Spanish).second) << "Spanish text twice: " << Entry.Spanish;
        ++EnglishUses[Entry.English];
        EXPECT_TRUE(Entry.Spanish != Entry.English || Entry.Spanish == "Drift") << "untranslated: " << Entry.Spanish;
        EXPECT_FALSE(Entry.English.empty()) << Entry.Spanish;
        // A translation that drops, adds or reorders a placeholder would break the formatting of the shown text.
        EXPECT_EQ(Placeholders(Entry.Spanish), Placeholders(Entry.English)) << Entry.Spanish;
        EXPECT_EQ(std::count(Entry.Spanish.begin(), Entry.Spanish.end(), '\n'),
                  std::count(Entry.English.begin(), Entry.English.end(), '\n'))
            << Entry.Spanish;
    }
    for (const auto& [English, Uses] : EnglishUses)
    {
        // Two Spanish sentences share this one English text, so Localize has to choose between
        // them when it goes from English to Spanish.
        EXPECT_EQ(Uses, English == "Release RT and the D-pad to enable flight." ? 2 : 1) << English;
    }
}

TEST(KorvathLocalization, LocalizeTranslatesEitherFormAndLeavesOtherTextAlone)
{
    // The whole text must match a catalogue entry exactly: a lower-case first letter or "7 /
    // Rampa" comes back as it was given. Text already in the wanted language stays, even "Para
    // activar vuelo soltá RT y la cruceta.", which is not swapped for the other Spanish wording of
    // the same English. Formats are looked up with their directives unfilled, so "%02d:%02d"
    // passes through.
    const struct
    {
        const char* Language;
        const char* Input;
        const char* Expected;
    } Cases[] = {
        {"en-US", "Configuración inválida; se usan los valores base.", "Invalid configuration; using defaults."},
        {"en-US", "Invalid configuration; using defaults.", "Invalid configuration; using defaults."},
        {"en-US", "Presioná cualquier tecla para continuar...", "Press any key to continue..."},
        {"en-US", "Hora del día   %02d:%02d", "Time of day   %02d:%02d"},
        {"en-US", "DI", "FL"},
        {"en-US", "Teclado / GameSir XInput", "Keyboard / GameSir XInput"},
        {"en-US", "Drift", "Drift"},
        {"en-US", "7 / Rampa", "7 / Rampa"},
        {"en-US", "", ""},
        {"en-US", "configuración inválida; se usan los valores base.",
         "configuración inválida; se usan los valores base."},
        {"es", "Invalid configuration; using defaults.", "Configuración inválida; se usan los valores base."},
        {"es", "Configuración inválida; se usan los valores base.",
         "Configuración inválida; se usan los valores base."},
        {"es", "Release RT and the D-pad to enable flight.", "Soltá RT y la cruceta para activar vuelo."},
        {"es", "Para activar vuelo soltá RT y la cruceta.", "Para activar vuelo soltá RT y la cruceta."},
        {"es", "Drift", "Drift"},
        {"es", "North bridge", "Puente Norte"},
        {"es", "Unknown text", "Unknown text"},
    };
    FScratchDirectory Saved;
    for (const auto& Case : Cases)
    {
        SelectLanguage(Saved, Case.Language);
        EXPECT_EQ(Localize(Case.Input), Case.Expected) << Case.Language << ": " << Case.Input;
    }

    // Every pair translates both ways, the shared English text to the first pair's Spanish text.
    for (const char* Language : {"en-US", "es"})
    {
        SelectLanguage(Saved, Language);
        const bool bSpanish = std::string(Language) == "es";
        std::set<std::string_view> SeenEnglish;
        for (const FKorvathCatalogEntry& Entry : GetLocalizationCatalog())
        {
            const std::string_view Wanted = bSpanish ? Entry.Spanish : Entry.English;
            EXPECT_EQ(Localize(Entry.Spanish), Wanted) << Language << ": " << Entry.Spanish;
            // The insert succeeds only for the first pair with this English text. The later pair
            // has a different Spanish text, so with "es" its Wanted would not be what Localize
            // returns.
            if (SeenEnglish.insert(Entry.English).second)
            {
                EXPECT_EQ(Localize(Entry.English), Wanted) << Language << ": " << Entry.English;
            }
        }
    }
}

TEST(KorvathLocalization, LocalizedTextOutlivesATemporaryArgument)
{
    FScratchDirectory Saved;
    SelectLanguage(Saved, "en-US");
    // Both arguments are temporaries that end with their statement, so the later comparisons can
    // only use what the std::string results copied. "Rampa 42" takes the path that gives the input
    // back; "Puente Sur" takes the path through the catalogue.
    const std::string Unknown = Localize(std::string("Rampa ") + std::to_string(42));
    const std::string Known = Localize(std::string("Puente ") + "Sur");
    EXPECT_EQ(Unknown, "Rampa 42");
    EXPECT_EQ(Known, "South bridge");
}

TEST(KorvathLocalization, LocalizeServesOtherThreadsWhileTheLanguageChanges)
{
    FScratchDirectory Saved;
    SelectLanguage(Saved, "en-US");
    std::atomic<bool> bStop = false;
    std::atomic<int> Wrong = 0;
    std::vector<std::thread> Readers;
    for (int Reader = 0; Reader < 3; ++Reader)
    {
        Readers.emplace_back(
            [&]
            {
                while (!bStop.load())
                {
                    const std::string Text = Localize("Puente Sur");
                    // Either language is right, as a reader cannot know which side of a switch it
                    // fell on; anything else, such as a mixed or damaged text, adds one.
                    Wrong += Text != "Puente Sur" && Text != "South bridge";
                }
            });
    }
    for (int Change = 0; Change < 20; ++Change)
    {
        // Starting from en-US, even numbers choose es and odd ones en-US, so all 20 calls really
        // change the language.
        SelectLanguage(Saved, Change % 2 == 0 ? "es" : "en-US");
    }
    // The readers hold references to these locals, so they are stopped and joined before the count
    // is read and the locals go away.
    bStop = true;
    for (std::thread& Reader : Readers)
    {
        Reader.join();
    }
    EXPECT_EQ(Wrong.load(), 0);
}

TEST(KorvathLocalization, NormalizeLanguageCodeAcceptsTheSupportedSpellings)
{
    // Outer white space is dropped, case is ignored and an underscore counts as a hyphen; what
    // remains must be one of the accepted codes as a whole. So " es_AR " gives "es", but "es-MX"
    // and "es-" are refused although they start with "es".
    const struct
    {
        const char* Input;
        bool bAccepted;
        const char* Code;
    } Cases[] = {
        {"en", true, "en-US"}, {"en-US", true, "en-US"}, {"EN_us", true, "en-US"}, {" \ten-us\r\n", true, "en-US"},
        {"es", true, "es"},    {"ES", true, "es"},       {"es-ES", true, "es"},    {" es_AR ", true, "es"},
        {"es-us", true, "es"}, {"fr", false, ""},        {"en-GB", false, ""},     {"es-MX", false, ""},
        {"", false, ""},       {"e s", false, ""},       {"english", false, ""},   {"es-", false, ""},
    };
    for (const auto& Case : Cases)
    {
        std::string Code = "unchanged";
        EXPECT_EQ(NormalizeLanguageCode(Case.Input, Code), Case.bAccepted) << "'" << Case.Input << "'";
        EXPECT_EQ(Code, Case.bAccepted ? Case.Code : "unchanged") << "'" << Case.Input << "'";
    }
}

TEST(KorvathLocalization, LanguageFileAndSwitchGiveTheirStatus)
{
    FScratchDirectory Scratch;
    std::filesystem::create_directory(Scratch.Path("Language.json"));
    const std::string Directory = Scratch.Path("Language.json");
    // Valid settings either way: one padded to 100,000 members, one whose padding takes it past the size limit.
    std::string PaddedText = "{\"schemaVersion\": 1, \"language\": \"es\"";
    // The padding comes to about 1.7 million bytes, so this file tests many members while staying
    // under the size limit that the next one passes.
    for (int Member = 0; Member < 100000; ++Member)
    {
        PaddedText += ", \"m" + std::to_string(Member) + "\": " + std::to_string(Member);
    }
    FScratchDirectory::WriteBytes(Scratch.Path("Padded.json"), PaddedText + "}");
    // 5u << 20 is 5,242,880 spaces. The text is valid JSON with a supported language, so its size
    // alone can be the cause of the refusal.
    const std::string OversizedText =
        "{\"schemaVersion\": 1, \"language\": \"es\", \"padding\": \"" + std::string(5u << 20, ' ') + "\"}";
    FScratchDirectory::WriteBytes(Scratch.Path("Oversized.json"), OversizedText);

    const struct
    {
        const char* Name;
        std::string Path;
        // No value means the switch was not given; an empty value means it was given with nothing
        // in it and counts as unsupported.
        std::optional<std::string> Switch;
        const char* Code;
        const char* Status;
    } Cases[] = {
        {"missing file", Scratch.Path("Absent.json"), std::nullopt, "en-US", "default-en-US"},
        {"Spanish with byte-order mark", LanguageFixtures + "Spanish.json", std::nullopt, "es", "loaded"},
        {"English spelled loosely", LanguageFixtures + "EnglishNoBom.json", std::nullopt, "en-US", "loaded"},
        {"truncated", LanguageFixtures + "Truncated.json", std::nullopt, "en-US", "invalid-default-en-US"},
        {"not JSON", LanguageFixtures + "NotJson.json", std::nullopt, "en-US", "invalid-default-en-US"},
        {"empty file", LanguageFixtures + "Empty.json", std::nullopt, "en-US", "invalid-default-en-US"},
        {"not an object", LanguageFixtures + "NotObject.json", std::nullopt, "en-US", "invalid-default-en-US"},
        {"schema version 2", LanguageFixtures + "SchemaVersion2.json", std::nullopt, "en-US", "invalid-default-en-US"},
        {"no schema version", LanguageFixtures + "NoVersion.json", std::nullopt, "en-US", "invalid-default-en-US"},
        {"version not a number", LanguageFixtures + "VersionNotNumber.json", std::nullopt, "en-US",
         "invalid-default-en-US"},
        {"language not text", LanguageFixtures + "LanguageNotText.json", std::nullopt, "en-US",
         "invalid-default-en-US"},
        {"unsupported code in file", LanguageFixtures + "UnsupportedCode.json", std::nullopt, "en-US",
         "invalid-default-en-US"},
        {"directory in place of the file", Directory, std::nullopt, "en-US", "unreadable-default-en-US"},
        {"padded to 100,000 members", Scratch.Path("Padded.json"), std::nullopt, "es", "loaded"},
        {"over the size limit", Scratch.Path("Oversized.json"), std::nullopt, "en-US", "invalid-default-en-US"},
        {"switch over schema version 2", LanguageFixtures + "SchemaVersion2.json", "es", "es", "command-line"},
        {"switch over a loaded file", LanguageFixtures + "Spanish.json", "en", "en-US", "command-line"},
        {"switch without a file", Scratch.Path("Absent.json"), "ES_ar", "es", "command-line"},
        {"unsupported switch over a loaded file", LanguageFixtures + "Spanish.json", "fr", "en-US",
         "unsupported-default-en-US"},
        {"empty switch", Scratch.Path("Absent.json"), "", "en-US", "unsupported-default-en-US"},
    };
    for (const auto& Case : Cases)
    {
        // A given switch decides alone: "en" wins over a Spanish file, and "fr" falls to en-US
        // instead of to the file's "es". Without a switch the file decides, and a missing or
        // faulty one falls to en-US with a status that names the kind of fault.
        const FKorvathLanguageSetting Setting = ReadLanguageSetting(Case.Path, Case.Switch);
        EXPECT_EQ(Setting.Code, Case.Code) << Case.Name;
        EXPECT_EQ(Setting.LoadStatus, Case.Status) << Case.Name;
    }
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing two texts of five million
    // characters.
    EXPECT_TRUE(FScratchDirectory::ReadBytes(Scratch.Path("Oversized.json")) == OversizedText) << "left untouched";
}

TEST(KorvathLocalization, SaveKeepsEachRefusedFileBeforeReplacingIt)
{
    FScratchDirectory Saved;
    FCommandLine::Set("-SavedDir=" + Saved.Path());
    const std::string Path = GetLanguageSettingsPath();
    std::filesystem::create_directories(Saved.Path("Configuration"));
    // The first text is sound JSON with an unsupported language, the second is cut off; both must
    // be kept under a new name when a save replaces them.
    const char* const Edits[] = {"{\"schemaVersion\": 1, \"language\": \"fr\"}", "{\"schemaVersion\": 1,"};
    for (const char* Edit : Edits)
    {
        FScratchDirectory::WriteBytes(Path, Edit);
        EXPECT_EQ(ReadLanguageSetting(Path, std::nullopt).LoadStatus, "invalid-default-en-US") << Edit;
        ASSERT_TRUE(SaveLanguage("es")) << Edit;
        EXPECT_EQ(ReadLanguageSetting(Path, std::nullopt).LoadStatus, "loaded") << Edit;
    }
    // The first refused file takes ".rejected"; the second finds that name taken and gets
    // ".rejected.1".
    EXPECT_EQ(FScratchDirectory::ReadBytes(Path + ".rejected"), Edits[0]);
    EXPECT_EQ(FScratchDirectory::ReadBytes(Path + ".rejected.1"), Edits[1]);
    ASSERT_TRUE(SaveLanguage("en"));
    EXPECT_FALSE(std::filesystem::exists(Path + ".rejected.2")) << "a file that was accepted is replaced";
    FCommandLine::Set("");
}

TEST(KorvathLocalization, LoadLanguageReadsTheSavedFolderOnceOnly)
{
    FScratchDirectory Saved;
    std::filesystem::create_directories(Saved.Path("Configuration"));
    std::filesystem::copy_file(LanguageFixtures + "Spanish.json", Saved.Path("Configuration/Language.json"));

    FCommandLine::Set("-SavedDir=" + Saved.Path());
    EXPECT_EQ(GetLanguageSettingsPath(), Saved.Path("Configuration/Language.json"));
    // Loading runs once in a process, so no other test here calls LoadLanguage, and this call has
    // to be the first of all.
    LoadLanguage();
    EXPECT_EQ(GetLanguageCode(), "es");
    EXPECT_EQ(GetUiCulture(), "es");
    EXPECT_EQ(GetLanguageLoadStatus(), "loaded");
    // Passing nullptr asks for the locale without setting it. A locale with a decimal comma would
    // make the C library write 0.5 as "0,5".
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C") << "numbers in files keep their '.'";

    // A load that ran again would see this switch and give en-US with the status "command-line".
    FCommandLine::Set("-SavedDir=" + Saved.Path() + " KorvathLanguage=en");
    LoadLanguage();
    EXPECT_EQ(GetLanguageCode(), "es") << "a second load must not run";
    EXPECT_EQ(GetLanguageLoadStatus(), "loaded");
}

TEST(KorvathLocalization, SaveWritesTheFileThatLoadReadsBack)
{
    FScratchDirectory Saved;
    // KorvathLanguageSettings takes precedence over SavedDir, and the path names folders that the
    // test leaves for the save to make.
    const std::string Custom = Saved.Path("Elsewhere/Deeper/Idioma.json");
    FCommandLine::Set("-SavedDir=" + Saved.Path() + " KorvathLanguageSettings=" + Custom);
    EXPECT_EQ(GetLanguageSettingsPath(), Custom);

    ASSERT_TRUE(SaveLanguage(" es_AR "));
    EXPECT_EQ(GetLanguageCode(), "es");
    // The file starts with a byte-order mark, uses CR LF line ends and stores the normalized code
    // "es", not the " es_AR " passed in.
    EXPECT_EQ(FScratchDirectory::ReadBytes(Custom),
              "\xEF\xBB\xBF{\r\n\t\"schemaVersion\": 1,\r\n\t\"language\": \"es\"\r\n}\r\n");
    EXPECT_EQ(GetLanguageSaveStatusText(), "El idioma se guarda automáticamente. No cambia los ajustes del vehículo.");

    const FKorvathLanguageSetting Reread = ReadLanguageSetting(Custom, std::nullopt);
    EXPECT_EQ(Reread.Code, "es");
    EXPECT_EQ(Reread.LoadStatus, "loaded");

    ASSERT_TRUE(SaveLanguage("EN"));
    EXPECT_EQ(ReadLanguageSetting(Custom, std::nullopt).Code, "en-US");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Saved.Path("Elsewhere/Deeper")), {}), 1)
        << "only the settings file is left in its folder";

    // A bare file name is relative to the working folder.
    const std::filesystem::path Previous = std::filesystem::current_path();
    std::filesystem::current_path(Saved.Path());
    FCommandLine::Set("KorvathLanguageSettings=Bare.json");
    // The working folder belongs to the whole process and must be put back. EXPECT_TRUE goes on
    // after a failure, where ASSERT_TRUE would return before the restore.
    EXPECT_TRUE(SaveLanguage("es"));
    std::filesystem::current_path(Previous);
    EXPECT_EQ(ReadLanguageSetting(Saved.Path("Bare.json"), std::nullopt).Code, "es");

    // The file at Custom still holds en-US from the "EN" save, while the save to Bare.json made
    // the current language es. The two differ, so the checks below show that a refused code
    // touches neither.
    FCommandLine::Set("KorvathLanguageSettings=" + Custom);
    EXPECT_FALSE(SaveLanguage("fr"));
    EXPECT_EQ(GetLanguageCode(), "es") << "an unsupported code changes nothing";
    EXPECT_EQ(ReadLanguageSetting(Custom, std::nullopt).Code, "en-US");
}

TEST(KorvathLocalization, FailedSaveKeepsTheLanguageForTheSessionAndLeavesNothingBehind)
{
    FScratchDirectory Scratch;
    // The saved-data folder's parent is a regular file, so no folder can be made (this holds even for root).
    FScratchDirectory::WriteBytes(Scratch.Path("Blocker"), "x");
    FCommandLine::Set("-SavedDir=" + Scratch.Path("Blocker/Saved"));
    EXPECT_FALSE(SaveLanguage("en-US"));
    EXPECT_FALSE(SaveLanguage("es"));
    // Both saves returned false, yet the language is the last one asked for: a failed save still
    // applies to the session.
    EXPECT_EQ(GetLanguageCode(), "es");
    EXPECT_EQ(Localize("North bridge"), "Puente Norte");
    EXPECT_EQ(GetLanguageSaveStatusText(), "No se pudo guardar el idioma. Se aplicará sólo en esta sesión.");

    // The folder exists but a directory stands where the file goes: the write reaches the disk, the replace fails.
    std::filesystem::create_directories(Scratch.Path("Saved/Configuration/Language.json"));
    FCommandLine::Set("-SavedDir=" + Scratch.Path("Saved"));
    EXPECT_FALSE(SaveLanguage("en"));
    EXPECT_EQ(GetLanguageCode(), "en-US");
    EXPECT_EQ(GetLanguageSaveStatusText(), "Could not save the language. It will apply only to this session.");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Scratch.Path("Saved/Configuration")), {}), 1)
        << "no temporary file is left";
    EXPECT_EQ(BuildLanguageDiagnostics().GetField("saveFailed"), FJsonValue::MakeBool(true));

    // A directory is deleted by remove only when it is empty. With the obstacle gone, the next
    // save succeeds and clears the failure flag.
    std::filesystem::remove(Scratch.Path("Saved/Configuration/Language.json"));
    EXPECT_TRUE(SaveLanguage("en"));
    EXPECT_EQ(BuildLanguageDiagnostics().GetField("saveFailed"), FJsonValue::MakeBool(false));
}

TEST(KorvathLocalization, DiagnosticsListTheCatalogueInTheCurrentLanguage)
{
    FScratchDirectory Saved;
    SelectLanguage(Saved, "es");
    const FJsonObject Diagnostics = BuildLanguageDiagnostics();
    EXPECT_EQ(Diagnostics.GetKeys(), (std::vector<std::string>{"language", "loadStatus", "settingsPath", "saveFailed",
                                                               "catalogEntries", "catalog"}));
    std::string Text;
    ASSERT_TRUE(Diagnostics.TryGetStringField("language", Text));
    EXPECT_EQ(Text, "es");
    ASSERT_TRUE(Diagnostics.TryGetStringField("settingsPath", Text));
    EXPECT_EQ(Text, Saved.Path("Configuration/Language.json"));
    int32_t Entries = 0;
    ASSERT_TRUE(Diagnostics.TryGetInt32Field("catalogEntries", Entries));
    EXPECT_EQ(Entries, 494);

    std::vector<FJsonValue> Catalog;
    ASSERT_TRUE(Diagnostics.TryGetArrayField("catalog", Catalog));
    ASSERT_EQ(Catalog.size(), 494u);
    // Captures Catalog by reference, so the call after the language switch reads the array filled
    // again by then. "source" stays Spanish in both languages; "text" follows the current one.
    const auto Expect = [&](size_t Index, const char* Source, const char* Shown)
    {
        FJsonObject Item;
        ASSERT_TRUE(Catalog[Index].TryGetObject(Item));
        EXPECT_EQ(Item.GetKeys(), (std::vector<std::string>{"source", "text"}));
        std::string Value;
        ASSERT_TRUE(Item.TryGetStringField("source", Value));
        EXPECT_EQ(Value, Source);
        ASSERT_TRUE(Item.TryGetStringField("text", Value));
        EXPECT_EQ(Value, Shown);
    };
    Expect(0, "Soltá el acelerador antes de acoplar la transmisión.",
           "Soltá el acelerador antes de acoplar la transmisión.");

    SelectLanguage(Saved, "en-US");
    ASSERT_TRUE(BuildLanguageDiagnostics().TryGetArrayField("catalog", Catalog));
    Expect(0, "Soltá el acelerador antes de acoplar la transmisión.",
           "Release the throttle before engaging the drivetrain.");
}
