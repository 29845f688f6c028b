/*
 * Packs bitmaps from left to right on shelves stacked downwards. ShelfX and ShelfTop mark the next
 * free spot, and ShelfHeight, the tallest padded bitmap on the current shelf, decides where the
 * next shelf starts. Regions handed out keep their place until Clear.
 */
#include "Engine/Slate/FontAtlas.h"

#include <algorithm>
#include <cstring>

FSlateFontAtlas::FSlateFontAtlas() : Pixels(static_cast<std::size_t>(AtlasWidth) * Height, 0) {}

std::optional<FAtlasRegion> FSlateFontAtlas::Add(std::int32_t Width, std::int32_t BitmapHeight,
                                                 const std::uint8_t* Rows, std::int32_t Pitch)
{
    const std::int32_t PaddedWidth = Width + 2 * Padding;
    const std::int32_t PaddedHeight = BitmapHeight + 2 * Padding;
    if (Width < 0 || BitmapHeight < 0 || PaddedWidth > AtlasWidth || PaddedHeight > MaxAtlasHeight)
    {
        return std::nullopt;
    }
    // At ShelfX 1020 a padded width of 12 would end at 1032, past 1024, so a new shelf is opened.
    if (ShelfX + PaddedWidth > AtlasWidth)
    {
        ShelfTop += ShelfHeight;
        ShelfX = 0;
        ShelfHeight = 0;
    }
    if (ShelfTop + PaddedHeight > Height)
    {
        std::int32_t NewHeight = Height;
        // The height doubles until the bitmap fits: a bottom edge at 264 takes it from 256 to 512.
        while (ShelfTop + PaddedHeight > NewHeight && NewHeight < MaxAtlasHeight)
        {
            NewHeight *= 2;
        }
        if (ShelfTop + PaddedHeight > NewHeight)
        {
            return std::nullopt;
        }
        Height = std::min(NewHeight, MaxAtlasHeight);
        // The row width is fixed, so growing only appends zeroed rows and existing pixel offsets
        // stay right.
        Pixels.resize(static_cast<std::size_t>(AtlasWidth) * Height, 0);
    }
    FAtlasRegion Region{ShelfX + Padding, ShelfTop + Padding, Width, BitmapHeight};
    // Null Rows reserves the region and leaves it at zero coverage.
    for (std::int32_t Row = 0; Row < BitmapHeight && Rows != nullptr; ++Row)
    {
        std::memcpy(&Pixels[static_cast<std::size_t>(Region.Y + Row) * AtlasWidth + Region.X],
                    Rows + static_cast<std::ptrdiff_t>(Row) * Pitch, static_cast<std::size_t>(Width));
    }
    ShelfX += PaddedWidth;
    ShelfHeight = std::max(ShelfHeight, PaddedHeight);
    ++Version;
    return Region;
}

void FSlateFontAtlas::Clear()
{
    std::fill(Pixels.begin(), Pixels.end(), 0);
    ShelfTop = 0;
    ShelfHeight = 0;
    ShelfX = 0;
    // The version counts on instead of restarting, so a renderer holding an older number notices
    // the change.
    ++Version;
}

std::uint8_t FSlateFontAtlas::GetCoverage(std::int32_t X, std::int32_t Y) const
{
    if (X < 0 || Y < 0 || X >= AtlasWidth || Y >= Height)
    {
        return 0;
    }
    return Pixels[static_cast<std::size_t>(Y) * AtlasWidth + X];
}
