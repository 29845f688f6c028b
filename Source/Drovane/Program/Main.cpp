// Entry point of the game executable. Until the game itself runs here, it performs the module start-up (the
// language setting) and reports what it chose.
#include "Drovane/Shared/KorvathLocalization.h"
#include "Engine/Core/CommandLine.h"

#include <cstdio>
#include <string>

int main(int Argc, char** Argv)
{
    FCommandLine::Set(Argc, Argv);
    LoadLanguage();

    const std::string Line = "Drovane: language " + GetLanguageCode() + " (" + GetLanguageLoadStatus() + ") from " +
                             GetLanguageSettingsPath() + "\n";
    std::fputs(Line.c_str(), stdout);
    return 0;
}
