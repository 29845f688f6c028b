/*
 * Turns one line of UTF-8 text into a coverage bitmap through FreeType. Rasterize opens the font
 * itself by way of IsAvailable, then walks the text twice with the same decoder: first to size the
 * bitmap, then to render the glyphs and merge them into it. The library and face stay open until
 * the destructor runs. Each Rasterize call changes the face's pixel size and glyph slot, so one
 * object must not be used from two threads at once.
 */
#include "Engine/Render/TextRasterizer.h"

#include <algorithm>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace
{
// In order of preference: IsAvailable keeps the first file that opens.
constexpr const char* FontFiles[] = {
    "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf",
    "/usr/share/fonts/truetype/roboto/hinted/Roboto-Regular.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
};

// The next code point of UTF-8 text; an invalid sequence gives U+FFFD and skips one byte.
char32_t NextCodePoint(std::string_view Text, std::size_t& Index)
{
    const auto Byte = static_cast<unsigned char>(Text[Index]);
    int Length = 0;
    char32_t Code = 0;
    if (Byte < 0x80)
    {
        ++Index;
        return Byte;
    }
    // The lead byte's high bits give the length and its low bits the first part of the code: C3 A9
    // starts with 3, and the loop below makes it (3 << 6) | 0x29 = U+00E9.
    if ((Byte & 0xE0) == 0xC0)
    {
        Length = 2;
        Code = Byte & 0x1F;
    }
    else if ((Byte & 0xF0) == 0xE0)
    {
        Length = 3;
        Code = Byte & 0x0F;
    }
    else if ((Byte & 0xF8) == 0xF0)
    {
        Length = 4;
        Code = Byte & 0x07;
    }
    // Length stays 0 for a stray continuation byte or a lead byte of F8 and up. The size test
    // catches a sequence cut off by the end of the text, before the loop reads past it.
    if (Length == 0 || Index + static_cast<std::size_t>(Length) > Text.size())
    {
        ++Index;
        return U'\uFFFD';
    }
    for (int Offset = 1; Offset < Length; ++Offset)
    {
        const auto Continuation = static_cast<unsigned char>(Text[Index + static_cast<std::size_t>(Offset)]);
        if ((Continuation & 0xC0) != 0x80)
        {
            // Skips the lead byte alone, so the byte that broke the sequence is decoded again as a
            // start of its own.
            ++Index;
            return U'\uFFFD';
        }
        Code = (Code << 6) | (Continuation & 0x3F);
    }
    Index += static_cast<std::size_t>(Length);
    return Code;
}
} // namespace

FTextRasterizer::~FTextRasterizer()
{
    if (Face != nullptr)
    {
        // The face goes first: FT_Done_FreeType frees the faces still open, so a later
        // FT_Done_Face would touch freed memory.
        FT_Done_Face(static_cast<FT_Face>(Face));
    }
    if (Library != nullptr)
    {
        FT_Done_FreeType(static_cast<FT_Library>(Library));
    }
}

bool FTextRasterizer::IsAvailable()
{
    if (!bTried)
    {
        // Set before the attempt, so a failure is remembered and the files are not tried again on
        // later calls.
        bTried = true;
        FT_Library NewLibrary = nullptr;
        if (FT_Init_FreeType(&NewLibrary) != 0)
        {
            return false;
        }
        Library = NewLibrary;
        for (const char* File : FontFiles)
        {
            FT_Face NewFace = nullptr;
            if (FT_New_Face(NewLibrary, File, 0, &NewFace) == 0)
            {
                Face = NewFace;
                break;
            }
        }
    }
    return Face != nullptr;
}

FTextBitmap FTextRasterizer::Rasterize(std::string_view Text, std::int32_t PixelHeight)
{
    FTextBitmap Bitmap;
    if (Text.empty() || !IsAvailable())
    {
        return Bitmap;
    }
    auto* FontFace = static_cast<FT_Face>(Face);
    const std::int32_t Size = std::clamp(PixelHeight, 4, 256);
    if (FT_Set_Pixel_Sizes(FontFace, 0, static_cast<FT_UInt>(Size)) != 0)
    {
        return Bitmap;
    }
    // FreeType gives these in 1/64 pixel, so 960 becomes 15. The descender is negative below the
    // baseline: 15 and -4 make 19 rows.
    const std::int32_t Ascender = static_cast<std::int32_t>(FontFace->size->metrics.ascender >> 6);
    const std::int32_t Descender = static_cast<std::int32_t>(FontFace->size->metrics.descender >> 6);
    Bitmap.Height = std::max(Ascender - Descender, 1);

    // First pass: the line's width from the advances.
    std::int32_t Width = 0;
    // NextCodePoint moves Index on by at least one byte, which is what ends the loop.
    for (std::size_t Index = 0; Index < Text.size();)
    {
        if (FT_Load_Char(FontFace, NextCodePoint(Text, Index), FT_LOAD_DEFAULT) == 0)
        {
            Width += static_cast<std::int32_t>(FontFace->glyph->advance.x >> 6);
        }
    }
    Bitmap.Width = std::max(Width, 1);
    Bitmap.Coverage.assign(static_cast<std::size_t>(Bitmap.Width) * static_cast<std::size_t>(Bitmap.Height), 0);

    std::int32_t PenX = 0;
    for (std::size_t Index = 0; Index < Text.size();)
    {
        if (FT_Load_Char(FontFace, NextCodePoint(Text, Index), FT_LOAD_RENDER) != 0)
        {
            continue;
        }
        const FT_GlyphSlot Glyph = FontFace->glyph;
        const FT_Bitmap& Source = Glyph->bitmap;
        for (unsigned Row = 0; Row < Source.rows; ++Row)
        {
            // The baseline lies Ascender rows down and bitmap_top counts up from it: with 15 and
            // 11 the glyph starts at row 4.
            const std::int32_t Y = Ascender - Glyph->bitmap_top + static_cast<std::int32_t>(Row);
            if (Y < 0 || Y >= Bitmap.Height)
            {
                continue;
            }
            for (unsigned Column = 0; Column < Source.width; ++Column)
            {
                // The left bearing can be negative, and a glyph can be wider than its advance, so
                // pixels outside the bitmap are dropped.
                const std::int32_t X = PenX + Glyph->bitmap_left + static_cast<std::int32_t>(Column);
                if (X < 0 || X >= Bitmap.Width)
                {
                    continue;
                }
                std::uint8_t& Target =
                    Bitmap.Coverage[static_cast<std::size_t>(Y) * static_cast<std::size_t>(Bitmap.Width) + X];
                // The larger value wins, so the empty margin of one glyph does not erase a
                // neighbour it overlaps. Rows are stepped by pitch, which may exceed the width.
                Target = std::max(Target, Source.buffer[static_cast<std::ptrdiff_t>(Row) * Source.pitch + Column]);
            }
        }
        PenX += static_cast<std::int32_t>(Glyph->advance.x >> 6);
    }
    return Bitmap;
}
