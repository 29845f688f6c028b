// A small direct-mapped memory of ids found last, put in front of an id table by a look-up that repeats its keys
// soon after one another (the corners of neighbouring triangles), so that most repeats spare the table's scattered
// reads. Used by the course surface build.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

class FKorvathRecentIds
{
public:
    // A quick hash of up to three 64-bit parts, whose top bits pick the slot.
    static std::uint64_t QuickHash(std::uint64_t A, std::uint64_t B, std::uint64_t C = 0)
    {
        return A * 0x9e3779b97f4a7c15ull ^ B * 0xc2b2ae3d27d4eb4full ^ C * 0x165667b19e3779f9ull;
    }

    static std::uint64_t QuickHash(double X, double Y, double Z)
    {
        return QuickHash(std::bit_cast<std::uint64_t>(X), std::bit_cast<std::uint64_t>(Y),
                         std::bit_cast<std::uint64_t>(Z));
    }

    // The id of a key: that remembered in its slot when Matches(id) accepts it, else Find()'s, which the slot then
    // remembers.
    template <typename FMatches, typename FFind>
    std::int32_t FindOrAsk(std::uint64_t Hash, FMatches&& Matches, FFind&& Find)
    {
        std::int32_t& Slot = Ids[static_cast<std::size_t>(Hash >> (64 - SlotBits))];
        if (Slot >= 0 && Matches(Slot))
        {
            return Slot;
        }
        Slot = Find();
        return Slot;
    }

private:
    static constexpr int SlotBits = 12;

    std::vector<std::int32_t> Ids = std::vector<std::int32_t>(std::size_t{1} << SlotBits, -1); // -1: none yet
};
