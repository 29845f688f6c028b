// The packed form of one mesh column inside a cell-result cache entry (32 bytes).
#pragma once

#include <cstdint>

struct FKorvathCachedCellColumn
{
    double X = 0.0;                 // m, world
    double Y = 0.0;                 // m, world
    double Weight = 0.0;            // m^2
    std::int32_t FirstInterval = 0; // index of its first interval among the entry's intervals
    std::int32_t IntervalCount = 0;
};

static_assert(sizeof(FKorvathCachedCellColumn) == 32);
