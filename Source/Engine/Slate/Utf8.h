// UTF-8 text to code points for layout and rasterising.
#pragma once

#include <string>
#include <string_view>

// Code points of Text; a malformed or truncated sequence gives one U+FFFD per offending byte, so every input
// decodes and no byte is skipped silently.
std::u32string DecodeUtf8(std::string_view Text);
