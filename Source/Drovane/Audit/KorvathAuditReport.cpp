#include "Drovane/Audit/KorvathAuditReport.h"

#include "Drovane/Audit/KorvathAuditTextFile.h"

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
    return SaveKorvathAuditText(BuildKorvathAuditReportText(Report, bTrailingLineEnd), Path,
                                EFileEncoding::Utf8WithBom);
}
