// How an audit's evidence text reaches the disk: written to a temporary file beside the target that then replaces
// it, so that a run that crashes or hangs mid-write still leaves the previous file whole. The disk is not flushed:
// the evidence must outlive the run, not a power cut, and on a busy disk a flush stalls the frame for longer than
// the write itself.
#pragma once

#include "Engine/Core/FileHelper.h"

#include <string_view>

// Writes Text to Path through a temporary file in Path's folder (which must exist); true when the new file is in
// place. On failure the previous file at Path is left as it was and no temporary file remains.
bool SaveKorvathAuditText(std::string_view Text, std::string_view Path, EFileEncoding Encoding);
