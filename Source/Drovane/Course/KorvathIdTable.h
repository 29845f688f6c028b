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
        std::size_t Capacity = 16;
        while (Capacity < Expected * 2)
        {
            Capacity *= 2;
        }
        Slots.assign(Capacity, -1);
        Hashes.reserve(Expected);
    }

    // Matches(id) compares the stored key of an id with the looked-up key; Add() stores a new key as the next id.
    template <typename FMatches, typename FAdd>
    std::int32_t FindOrAdd(std::uint64_t Hash, FMatches&& Matches, FAdd&& Add)
    {
        const std::size_t Mask = Slots.size() - 1;
        for (std::size_t Slot = static_cast<std::size_t>(Hash) & Mask;; Slot = (Slot + 1) & Mask)
        {
            const std::int32_t Id = Slots[Slot];
            if (Id < 0)
            {
                const std::int32_t NewId = static_cast<std::int32_t>(Hashes.size());
                Slots[Slot] = NewId;
                Hashes.push_back(Hash);
                Add();
                if (Hashes.size() * 2 > Slots.size())
                {
                    Grow();
                }
                return NewId;
            }
            if (Hashes[static_cast<std::size_t>(Id)] == Hash && Matches(Id))
            {
                return Id;
            }
        }
    }

private:
    void Grow()
    {
        Slots.assign(Slots.size() * 2, -1);
        const std::size_t Mask = Slots.size() - 1;
        for (std::size_t Id = 0; Id < Hashes.size(); ++Id)
        {
            std::size_t Slot = static_cast<std::size_t>(Hashes[Id]) & Mask;
            while (Slots[Slot] >= 0)
            {
                Slot = (Slot + 1) & Mask;
            }
            Slots[Slot] = static_cast<std::int32_t>(Id);
        }
    }

    std::vector<std::int32_t> Slots;
    std::vector<std::uint64_t> Hashes; // per id
};
