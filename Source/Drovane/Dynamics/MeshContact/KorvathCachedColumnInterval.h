// The packed form of one column interval inside a cell-result cache entry (24 bytes).
#pragma once

#include <cstdint>

struct FKorvathCachedColumnInterval
{
    double Bottom = 0.0;             // m, world z
    double Top = 0.0;                // m, world z
    std::int32_t CellTriangle = 0;   // position of the interval's triangle in the cell's triangle list
    std::uint8_t bRestsOnGround = 0; // 1 when the slab's bottom was cut off at the base ground
};

static_assert(sizeof(FKorvathCachedColumnInterval) == 24);
