// One node of a course surface's bounding-volume tree over its top triangles. The tree is a binary median-split
// tree with every other level folded into its parent, so that an inner node has two to four children; they sit in
// a group of four nodes in the order a walk visits them, and the unused places of a group are empty nodes.
#pragma once

#include <bit>
#include <cstdint>

// Most triangles a leaf holds.
inline constexpr std::int32_t KorvathBvhLeafSize = 12;

// Nodes in one group of children.
inline constexpr std::int32_t KorvathBvhGroupSize = 4;

struct alignas(32) FKorvathBvhNode
{
    // m, widened plan bounds of the node's triangles, rounded outward to float; not a number in an empty node, so
    // that no comparison accepts it
    float MinX = 0.0f;
    float MinY = 0.0f;
    float MaxX = 0.0f;
    float MaxY = 0.0f;
    std::int32_t First = 0;    // leaf: first position in the tree order; inner node: first node of its group
    std::uint8_t Count = 0;    // leaf: triangle count, 1..KorvathBvhLeafSize; 0 otherwise
    std::uint8_t Children = 0; // inner node: children in its group, 2..4; 0 otherwise
    // Leaf: bounds on its triangles' solids, so that a box query that clears them needs none of their vertices.
    std::uint16_t TopFloor = 0;       // 1/512 m, at or below every triangle's highest corner; 0 = no bound
    std::uint8_t BottomCeiling = 255; // 1/32 m, at or above every triangle's solid bottom; 255 = no bound
    std::uint8_t Depth = 2;           // every triangle's solid: 0 down to the ground, 1 a 0.32 m deck; 2 = mixed
};

// The nearest float at or below Value, and at or above it: a box rounded outward so holds the double box. A float
// that lies on the wrong side moves one step, which is one step of its bits away from zero or towards it.
inline float RoundDownToFloat(double Value)
{
    const float Rounded = static_cast<float>(Value);
    if (!(static_cast<double>(Rounded) > Value))
    {
        return Rounded;
    }
    const std::uint32_t Bits = std::bit_cast<std::uint32_t>(Rounded);
    return std::bit_cast<float>((Bits & 0x80000000u) != 0 ? Bits + 1 : Bits - 1);
}

inline float RoundUpToFloat(double Value)
{
    const float Rounded = static_cast<float>(Value);
    if (!(static_cast<double>(Rounded) < Value))
    {
        return Rounded;
    }
    const std::uint32_t Bits = std::bit_cast<std::uint32_t>(Rounded);
    return std::bit_cast<float>((Bits & 0x80000000u) != 0 ? Bits - 1 : Bits + 1);
}
