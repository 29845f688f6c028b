// A run of cells [Begin, End) counted from the first cell of a cell range.
#pragma once

#include <cstdint>

struct FKorvathCellIndexRange
{
    std::int32_t Begin = 0; // relative to the range's first cell
    std::int32_t End = 0;   // one past the last
};
