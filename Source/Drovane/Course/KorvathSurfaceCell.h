// One cell (0.1 m) or sub-cell (0.025 m) of a course surface's point-query grid.
#pragma once

#include <cstdint>

struct FKorvathSurfaceCell
{
    std::int32_t First = 0; // first position of the cell's list of top triangles
    std::int32_t Count = 0;
    // m: over the cell the ground (the higher of 0 and the listed tops) never rises above the first listed plane
    // by more than this; rounded up, so never below the exact bound.
    float MaxRise = 0.0f;
    std::int32_t FirstSubCell = -1; // first of the cell's 16 sub-cells; -1 when not refined (always in a sub-cell)
};
