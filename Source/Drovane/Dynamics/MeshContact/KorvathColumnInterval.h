// One solid stretch of a vertical ground column over a triangle slab, as the mesh contact samples it.
#pragma once

#include <cstdint>

struct FKorvathColumnInterval
{
    double Bottom = 0.0;             // m, world z
    double Top = 0.0;                // m, world z, above Bottom
    std::uint64_t InputTriangle = 0; // position of the owning triangle in the prepared set's input triangles
    bool bRestsOnGround = false;     // the slab's bottom was cut off at the base ground
};
