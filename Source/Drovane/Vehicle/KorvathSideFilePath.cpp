/*
 * Derives a sibling file's path: "run/report.json" with "_a.csv" gives "run/report_a.csv".
 */
#include "Drovane/Vehicle/KorvathSideFilePath.h"

#include "Engine/Core/Paths.h"

std::string GetSideFilePath(const std::string& Path, std::string_view Suffix)
{
    return FPaths::Combine(FPaths::GetPath(Path), FPaths::GetBaseFilename(Path) + std::string(Suffix));
}
