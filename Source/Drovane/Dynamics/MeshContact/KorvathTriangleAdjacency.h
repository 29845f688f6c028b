// One entry of a mesh triangle's adjacency list: a lower-numbered triangle it touches and how often.
#pragma once

#include <cstddef>
#include <cstdint>

struct FKorvathTriangleAdjacency
{
    std::size_t Other = 0;  // mesh-triangle id, below the list owner's
    std::int32_t Count = 0; // times the pair was recorded
};
