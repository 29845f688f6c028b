#include "Drovane/Audit/KorvathAuditReport.h"

#include "Engine/Core/FileHelper.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

std::string BuildKorvathAuditReportText(const FJsonObject& Report, bool bTrailingLineEnd)
{
    // The writer already ends every line with CR LF and escapes the line breaks inside strings, so the text has
    // no bare LF to normalise; a second pass over a long report would only double its cost.
    std::string Text = FJson::Write(Report);
    if (bTrailingLineEnd)
    {
        Text += "\r\n";
    }
    return Text;
}

bool SaveKorvathAuditReport(const FJsonObject& Report, std::string_view Path, bool bTrailingLineEnd)
{
    // A report must outlive a run that crashes or hangs, which the rename of a whole temporary file ensures; it need
    // not outlive a power cut, so the disk is not flushed: on a busy disk a flush would stall the frame for longer
    // than the report takes to write.
    const std::filesystem::path Target{std::string(Path)};
    if (Target.filename().empty() || std::filesystem::is_directory(Target))
    {
        return false;
    }
    std::filesystem::path Temporary = Target;
    Temporary += ".tmp" + std::to_string(::getpid());
    if (!FFileHelper::SaveStringToFile(BuildKorvathAuditReportText(Report, bTrailingLineEnd), Temporary.string(),
                                       EFileEncoding::Utf8WithBom))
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
