// Text to an 8-bit coverage bitmap with FreeType, one line, in the engine's UI font (Roboto, as Debian installs
// it), for text drawn into the world.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

struct FTextBitmap
{
    std::int32_t Width = 0;             // pixels
    std::int32_t Height = 0;            // pixels: the font's line height at the requested size
    std::vector<std::uint8_t> Coverage; // Width * Height, first row on top
};

class FTextRasterizer
{
public:
    FTextRasterizer() = default;
    ~FTextRasterizer();
    FTextRasterizer(const FTextRasterizer&) = delete;
    FTextRasterizer& operator=(const FTextRasterizer&) = delete;

    // Loads the font on first use; false when FreeType or the font file is missing.
    bool IsAvailable();
    // UTF-8 text at a line height of PixelHeight (clamped to [4, 256]); code points the font lacks draw as its
    // missing-glyph box, invalid bytes as U+FFFD. An empty bitmap for empty text or without a font.
    FTextBitmap Rasterize(std::string_view Text, std::int32_t PixelHeight);

private:
    void* Library = nullptr; // FT_Library
    void* Face = nullptr;    // FT_Face
    bool bTried = false;
};
