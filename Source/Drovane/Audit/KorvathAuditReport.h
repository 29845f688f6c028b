// How an audit's report reaches the disk: one pretty-printed JSON object with CR LF line ends, UTF-8 with a
// byte-order mark, written to a temporary file that then replaces the old report, so that a run that crashes
// mid-write still leaves its previous report whole.
#pragma once

#include "Engine/Core/Json.h"

#include <string>
#include <string_view>

// The report's text: the JSON writer's pretty form with every line end made CR LF, plus one CR LF at the end when
// bTrailingLineEnd.
std::string BuildKorvathAuditReportText(const FJsonObject& Report, bool bTrailingLineEnd);

// Writes the text of Report to Path through a temporary file in Path's folder (which must exist); true when the
// new report is in place. On failure the previous file at Path is left as it was.
bool SaveKorvathAuditReport(const FJsonObject& Report, std::string_view Path, bool bTrailingLineEnd);
