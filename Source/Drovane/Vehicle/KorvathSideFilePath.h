// Where a self-test puts a file that belongs to another: beside it, named after it.
#pragma once

#include <string>
#include <string_view>

// The folder of Path joined with Path's base name (no folder, no extension) followed by Suffix. A path named
// without an extension keeps its whole name, so the side files of "run/report" are "run/report<Suffix>".
std::string GetSideFilePath(const std::string& Path, std::string_view Suffix);
