// The neighbour lists of a course surface's top triangles, stored back to back in one array: one allocation for
// the whole course instead of one per triangle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

struct FKorvathNeighbourLists
{
    // per triangle plus one: where its list starts in Rows; the last entry is Rows' length (empty: no triangles)
    std::vector<std::uint32_t> Offsets;
    std::vector<std::int32_t> Rows; // triangle numbers, list after list

    // Triangles the lists are kept for.
    std::size_t Num() const { return Offsets.empty() ? 0 : Offsets.size() - 1; }

    // The list of one triangle (below Num()).
    std::span<const std::int32_t> operator[](std::size_t Triangle) const
    {
        return {Rows.data() + Offsets[Triangle], Rows.data() + Offsets[Triangle + 1]};
    }

    friend bool operator==(const FKorvathNeighbourLists&, const FKorvathNeighbourLists&) = default;
};
