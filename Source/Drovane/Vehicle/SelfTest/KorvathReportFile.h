// Writing a self-test's evidence files (the end-of-run report, the motion CSV): the folders are made and the file
// is written through a temporary file and a rename; a failure comes back as one line saying what failed and where,
// for the run's exit reason.
#pragma once

#include "Engine/Core/FileHelper.h"

#include <string>
#include <string_view>

// Empty when Text reached Path; otherwise why it did not, naming the path or the part of it at fault.
std::string WriteKorvathEvidenceFile(std::string_view Text, const std::string& Path, EFileEncoding Encoding);

// Why Path cannot be written as a file, found by looking at the path and the folders on it: too long, a folder
// itself, under a file, in a folder that cannot be made or written, on a full disk.
std::string DescribeUnwritablePath(const std::string& Path);
