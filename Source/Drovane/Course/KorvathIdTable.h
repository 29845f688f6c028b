// An insert-only hash table that hands out dense ids 0, 1, 2, ... to keys in order of first sight; the keys
// themselves live in the caller's own array, indexed by id. Used by the course surface build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class FKorvathIdTable
{
public:
    explicit FKorvathIdTable(std::size_t Expected)
    {
        // Kept at most three quarters full: a probe runs over neighbouring slots, eight to a cache line, so the
        // denser table costs less than the memory a sparser one would touch.
        std::size_t Capacity = 16;
        while (Capacity * 3 < Expected * 4)
        {
            Capacity *= 2;
        }
        Slots.assign(Capacity, Empty);
        Hashes.reserve(Expected);
    }

    // Matches(id) compares the stored key of an id with the looked-up key; Add() stores a new key as the next id.
    template <typename FMatches, typename FAdd>
    std::int32_t FindOrAdd(std::uint64_t Hash, FMatches&& Matches, FAdd&& Add)
    {
        const std::size_t Mask = Slots.size() - 1;
        // Each slot keeps the upper half of its key's hash next to the id, so that most mismatches are rejected
        // without touching the caller's keys.
        const std::uint64_t Tag = Hash & 0xffffffff00000000ull;
        for (std::size_t Slot = static_cast<std::size_t>(Hash) & Mask;; Slot = (Slot + 1) & Mask)
        {
            const std::uint64_t Entry = Slots[Slot];
            if (Entry == Empty)
            {
                const std::int32_t NewId = static_cast<std::int32_t>(Hashes.size());
                Slots[Slot] = Tag | static_cast<std::uint32_t>(NewId);
                Hashes.push_back(Hash);
                Add();
                if (Hashes.size() * 4 > Slots.size() * 3)
                {
                    Grow();
                }
                return NewId;
            }
            const std::int32_t Id = static_cast<std::int32_t>(Entry & 0xffffffffu);
            if ((Entry & 0xffffffff00000000ull) == Tag && Matches(Id))
            {
                return Id;
            }
        }
    }

private:
    static constexpr std::uint64_t Empty = ~0ull;

    void Grow()
    {
        Slots.assign(Slots.size() * 2, Empty);
        const std::size_t Mask = Slots.size() - 1;
        for (std::size_t Id = 0; Id < Hashes.size(); ++Id)
        {
            std::size_t Slot = static_cast<std::size_t>(Hashes[Id]) & Mask;
            while (Slots[Slot] != Empty)
            {
                Slot = (Slot + 1) & Mask;
            }
            Slots[Slot] = (Hashes[Id] & 0xffffffff00000000ull) | static_cast<std::uint32_t>(Id);
        }
    }

    std::vector<std::uint64_t> Slots;  // hash tag in the upper half, id in the lower; all ones = empty
    std::vector<std::uint64_t> Hashes; // per id
};
