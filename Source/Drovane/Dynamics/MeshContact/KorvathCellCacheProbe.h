// What a cell-result cache probe found: the stored columns and intervals of one cell, read in place.
#pragma once

#include "Drovane/Dynamics/MeshContact/KorvathCachedCellColumn.h"
#include "Drovane/Dynamics/MeshContact/KorvathCachedColumnInterval.h"

#include <cstdint>

// The pointers reach into the cache's arena: valid until the next insert or upkeep on that cache.
struct FKorvathCellCacheProbe
{
    bool bHit = false;
    const FKorvathCachedCellColumn* Columns = nullptr;
    std::uint32_t ColumnCount = 0;
    const FKorvathCachedColumnInterval* Intervals = nullptr;
    std::uint32_t IntervalCount = 0;
};
