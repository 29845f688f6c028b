// An 8-bit coverage image into which glyph bitmaps are packed in rows (shelves), so that a renderer uploads one
// texture for all text.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

struct FAtlasRegion
{
    std::int32_t X = 0; // pixels from the atlas's left
    std::int32_t Y = 0; // pixels from the atlas's top
    std::int32_t Width = 0;
    std::int32_t Height = 0;
};

class FSlateFontAtlas
{
public:
    static constexpr std::int32_t AtlasWidth = 1024;     // pixels
    static constexpr std::int32_t MaxAtlasHeight = 4096; // pixels; the image grows downwards up to this
    // Empty pixels kept around every glyph, so that filtered sampling never reaches a neighbour.
    static constexpr std::int32_t Padding = 1;

    FSlateFontAtlas();

    // Places a Width x Height bitmap (rows of Pitch bytes, top row first) and returns where; nullopt when the
    // atlas is full or the bitmap is wider than the atlas.
    std::optional<FAtlasRegion> Add(std::int32_t Width, std::int32_t Height, const std::uint8_t* Rows,
                                    std::int32_t Pitch);
    // Forgets every glyph.
    void Clear();

    std::int32_t GetWidth() const { return AtlasWidth; }
    std::int32_t GetHeight() const { return Height; }
    // Width x Height coverage values, row by row.
    const std::vector<std::uint8_t>& GetPixels() const { return Pixels; }
    std::uint8_t GetCoverage(std::int32_t X, std::int32_t Y) const;
    // Changes whenever the pixels do, so a renderer knows when to upload again.
    std::uint64_t GetVersion() const { return Version; }

private:
    std::int32_t Height = 256;
    std::int32_t ShelfTop = 0;
    std::int32_t ShelfHeight = 0;
    std::int32_t ShelfX = 0;
    std::vector<std::uint8_t> Pixels;
    std::uint64_t Version = 0;
};
