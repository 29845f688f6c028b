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
};
