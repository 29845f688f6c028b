#include "Engine/Render/ShadowReceiverMask.h"

#include <algorithm>
#include <cmath>

namespace
{
// cm: the surface shader moves the lookup this far along the (unit) normal before it projects it into the map.
constexpr double NormalOffset = 2.0;
// Texels around a lookup's own that its filtered comparison may read, with one more against float rounding.
constexpr double FilterTexels = 2.0;
// Receivers covering more cells than this are marked cell by cell, each against the view.
constexpr std::int32_t DirectMarkCells = 1024;
} // namespace

FShadowReceiverMask::FShadowReceiverMask(const FMatrix& InRelativeWorldToShadow, std::int32_t MapSize)
    : RelativeWorldToShadow(InRelativeWorldToShadow), ShadowToRelativeWorld(InRelativeWorldToShadow.Inverse()),
      TexelMargin(FilterTexels * 2.0 / std::max(MapSize, 1)), Marked(static_cast<std::size_t>(Cells * Cells), 0)
{
}

FShadowReceiverMask::FCellRange FShadowReceiverMask::Footprint(const FBox& Box, double Margin) const
{
    FCellRange Range;
    if (!Box.bIsValid)
    {
        return Range;
    }
    const FBox Mapped = Box.TransformBy(RelativeWorldToShadow);
    const double MinX = Mapped.Min.X - Margin;
    const double MinY = Mapped.Min.Y - Margin;
    const double MaxX = Mapped.Max.X + Margin;
    const double MaxY = Mapped.Max.Y + Margin;
    if (!(MaxX >= -1.0 && MinX <= 1.0 && MaxY >= -1.0 && MinY <= 1.0))
    {
        return Range; // off the map, or not a number
    }
    const auto Cell = [](double Coordinate)
    { return static_cast<std::int32_t>(std::clamp(std::floor((Coordinate + 1.0) * 0.5 * Cells), 0.0, Cells - 1.0)); };
    Range.MinX = Cell(MinX);
    Range.MinY = Cell(MinY);
    Range.MaxX = Cell(MaxX);
    Range.MaxY = Cell(MaxY);
    return Range;
}

void FShadowReceiverMask::AddReceiver(const FBox& Box, const FClipVolume* View)
{
    const FBox Grown = Box.ExpandBy(NormalOffset);
    const FCellRange Range = Footprint(Grown, TexelMargin);
    const std::int32_t Count = (Range.MaxX - Range.MinX + 1) * (Range.MaxY - Range.MinY + 1);
    if (View == nullptr || !ShadowToRelativeWorld || Count <= DirectMarkCells)
    {
        for (std::int32_t Y = Range.MinY; Y <= Range.MaxY; ++Y)
        {
            std::fill_n(Marked.begin() + Y * Cells + Range.MinX, Range.MaxX - Range.MinX + 1, std::uint8_t{1});
            bAny = true;
        }
        return;
    }
    // A cell counts when the column over it, grown by the lookups' margin and cut to the box's depth along the
    // light, holds a lookup point of the receiver whose surface point (within the normal offset of it) the view
    // may see.
    const FBox Mapped = Grown.TransformBy(RelativeWorldToShadow);
    const double CellSize = 2.0 / Cells;
    for (std::int32_t Y = Range.MinY; Y <= Range.MaxY; ++Y)
    {
        for (std::int32_t X = Range.MinX; X <= Range.MaxX; ++X)
        {
            const double MinX = -1.0 + X * CellSize - TexelMargin;
            const double MinY = -1.0 + Y * CellSize - TexelMargin;
            const FBox Column(
                FVector(MinX, MinY, Mapped.Min.Z),
                FVector(MinX + CellSize + 2.0 * TexelMargin, MinY + CellSize + 2.0 * TexelMargin, Mapped.Max.Z));
            const FBox World = Column.TransformBy(*ShadowToRelativeWorld).Overlap(Grown);
            if (World.bIsValid && View->Intersects(World.ExpandBy(NormalOffset)))
            {
                Marked[static_cast<std::size_t>(Y * Cells + X)] = 1;
                bAny = true;
            }
        }
    }
}

bool FShadowReceiverMask::Overlaps(const FBox& Box) const
{
    if (!bAny)
    {
        return false;
    }
    const FCellRange Range = Footprint(Box, 0.0);
    for (std::int32_t Y = Range.MinY; Y <= Range.MaxY; ++Y)
    {
        const auto Row = Marked.begin() + Y * Cells;
        if (std::any_of(Row + Range.MinX, Row + Range.MaxX + 1, [](std::uint8_t Cell) { return Cell != 0; }))
        {
            return true;
        }
    }
    return false;
}
