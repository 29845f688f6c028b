// Where on the sun's shadow map the visible surfaces look up their shadow: a coarse grid over the map marked under
// the footprint of every box the view draws, so that a caster whose footprint misses every marked cell can be left
// out of the map without changing a single lookup the frame makes.
#pragma once

#include "Engine/Core/Box.h"
#include "Engine/Core/Matrix.h"
#include "Engine/Render/ClipVolume.h"

#include <cstdint>
#include <optional>
#include <vector>

class FShadowReceiverMask
{
public:
    // RelativeWorldToShadow: the map's orthographic projection (w stays 1); MapSize: its side in texels.
    FShadowReceiverMask(const FMatrix& RelativeWorldToShadow, std::int32_t MapSize);

    // Marks the cells a surface inside Box (cm, view-relative world) may sample, with the margin the lookups
    // reach beyond the surface (the normal offset and the filter's neighbouring texels). Given the view's volume,
    // a box that spans many cells marks only those whose part of the box the view may see.
    void AddReceiver(const FBox& Box, const FClipVolume* View = nullptr);
    // Whether anything drawn inside Box (cm, view-relative world) could land on a marked cell.
    bool Overlaps(const FBox& Box) const;
    bool IsEmpty() const { return !bAny; }

    static constexpr std::int32_t Cells = 128; // per side of the map

private:
    struct FCellRange
    {
        std::int32_t MinX = 0;
        std::int32_t MinY = 0;
        std::int32_t MaxX = -1;
        std::int32_t MaxY = -1;
    };
    // The cells under Box's footprint grown by Margin (map units, where the map spans [-1, 1]); empty when the
    // footprint lies off the map.
    FCellRange Footprint(const FBox& Box, double Margin) const;

    FMatrix RelativeWorldToShadow;
    std::optional<FMatrix> ShadowToRelativeWorld;
    double TexelMargin = 0.0;         // map units a receiver's lookups may reach beyond its own footprint
    std::vector<std::uint8_t> Marked; // Cells * Cells, row by row
    bool bAny = false;
};
