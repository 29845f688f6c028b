/*
 * Saves text by writing a neighbouring temporary file and renaming it over the target.
 */
#include "Drovane/Audit/KorvathAuditTextFile.h"

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

bool SaveKorvathAuditText(std::string_view Text, std::string_view Path, EFileEncoding Encoding)
{
    const std::filesystem::path Target{std::string(Path)};
    // A path ending in a slash has no file name, and a file cannot replace a folder.
    if (Target.filename().empty() || std::filesystem::is_directory(Target))
    {
        return false;
    }
    std::filesystem::path Temporary = Target;
    // The process id keeps two processes from sharing a temporary: process 42 writes "name.tmp42".
    Temporary += ".tmp" + std::to_string(::getpid());
    if (!FFileHelper::SaveStringToFile(Text, Temporary.string(), Encoding))
    {
        std::error_code Ignored;
        std::filesystem::remove(Temporary, Ignored);
        return false;
    }
    std::error_code Error;
    std::filesystem::rename(Temporary, Target, Error);
    if (Error)
    {
        std::filesystem::remove(Temporary, Error);
        return false;
    }
    return true;
}
