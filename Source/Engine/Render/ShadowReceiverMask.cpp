#include "Engine/Render/ShadowReceiverMask.h"

#include <algorithm>
#include <cmath>

namespace
{
// cm: the surface shader moves the lookup this far along the (unit) normal before it projects it into the map.
constexpr double NormalOffset = 2.0;
// Texels around a lookup's own that its filtered comparison may read, with one more against float rounding.
constexpr double FilterTexels = 2.0;
} // namespace

FShadowReceiverMask::FShadowReceiverMask(const FMatrix& InRelativeWorldToShadow, std::int32_t MapSize)
    : RelativeWorldToShadow(InRelativeWorldToShadow), TexelMargin(FilterTexels * 2.0 / std::max(MapSize, 1)),
      Marked(static_cast<std::size_t>(Cells * Cells), 0)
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

void FShadowReceiverMask::AddReceiver(const FBox& Box)
{
    const FCellRange Range = Footprint(Box.ExpandBy(NormalOffset), TexelMargin);
    for (std::int32_t Y = Range.MinY; Y <= Range.MaxY; ++Y)
    {
        std::fill_n(Marked.begin() + Y * Cells + Range.MinX, Range.MaxX - Range.MinX + 1, std::uint8_t{1});
        bAny = true;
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
