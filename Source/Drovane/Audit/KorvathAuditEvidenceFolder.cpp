/*
 * Picks an evidence folder from the command line or the default.
 */
#include "Drovane/Audit/KorvathAuditEvidenceFolder.h"

#include "Engine/Core/CommandLine.h"
#include "Engine/Core/Paths.h"

#include <optional>

std::string ResolveKorvathAuditEvidenceFolder(std::string_view EvidenceSwitch, std::string_view DefaultFolder)
{
    const std::optional<std::string> Value = FCommandLine::Value(EvidenceSwitch);
    const std::string Folder =
        Value.has_value() && !Value->empty() ? *Value : FPaths::Combine(FPaths::SavedDir(), DefaultFolder);
    // Resolved before the folder is created, so the folder made and the path returned are the
    // same.
    std::string Full = FPaths::ConvertRelativePathToFull(Folder);
    (void)FPaths::MakeDirectoryTree(Full);
    return Full;
}
