#include "Drovane/Audit/KorvathAuditReport.h"

#include "Engine/Core/FileHelper.h"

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
    // A report is rewritten many times a run: a flush on a busy disk would stall the frame for longer than the write.
    return FFileHelper::SaveAtomically(BuildKorvathAuditReportText(Report, bTrailingLineEnd), Path,
                                       EFileEncoding::Utf8WithBom, EFileDurability::Unflushed);
}
