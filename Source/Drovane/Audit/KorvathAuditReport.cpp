#include "Drovane/Audit/KorvathAuditReport.h"

#include "Engine/Core/FileHelper.h"

std::string BuildKorvathAuditReportText(const FJsonObject& Report, bool bTrailingLineEnd)
{
    return FFileHelper::NormalizeLineEndingsToCrlf(FJson::Write(Report), bTrailingLineEnd ? ETrailingLineEnd::Ensure
                                                                                          : ETrailingLineEnd::Keep);
}

bool SaveKorvathAuditReport(const FJsonObject& Report, std::string_view Path, bool bTrailingLineEnd)
{
    return FFileHelper::SaveAtomically(BuildKorvathAuditReportText(Report, bTrailingLineEnd), Path,
                                       EFileEncoding::Utf8WithBom);
}
