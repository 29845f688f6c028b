// One node of a course surface's bounding-volume tree over its top triangles.
#pragma once

#include <cstdint>

struct FKorvathBvhNode
{
    double MinX = 0.0; // m, widened plan bounds of the node's triangles
    double MinY = 0.0;
    double MaxX = 0.0;
    double MaxY = 0.0;
    std::int32_t First = 0; // leaf: first position in the tree order; inner node: left child (the next node)
    std::int32_t Count = 0; // leaf: triangle count; 0 for an inner node
    std::int32_t Right = 0; // inner node: right child; 0 in a leaf
    // Leaf: bounds on its triangles' solids, so that a box query that clears them needs none of their vertices.
    std::uint16_t TopFloor = 0;       // 1/512 m, at or below every triangle's highest corner; 0 = no bound
    std::uint8_t BottomCeiling = 255; // 1/32 m, at or above every triangle's solid bottom; 255 = no bound
    std::uint8_t Depth = 2;           // every triangle's solid: 0 down to the ground, 1 a 0.32 m deck; 2 = mixed
};
