// A rectangle of plan cells given by its first and last cell along x and y (inclusive), in cell units.
#pragma once

#include <cstdint>

struct FKorvathMeshCellRange
{
    std::int32_t MinX = 0;
    std::int32_t MinY = 0;
    std::int32_t MaxX = -1; // below MinX: no cells
    std::int32_t MaxY = -1;
};
