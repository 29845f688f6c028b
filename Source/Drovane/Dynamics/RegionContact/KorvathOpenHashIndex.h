// An open-addressing map from 64-bit keys to 64-bit values that empties in constant time by changing a stamp,
// with a second slot array for the edge table of the region mesh index.
#pragma once

#include "Drovane/Dynamics/RegionContact/KorvathKeyInsert.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Used by one thread at a time (the region context or mesh cache that owns it).
struct FKorvathOpenHashIndex
{
    struct FSlot
    {
        std::uint64_t Key = 0;
        std::int64_t Value = 0;
        std::uint64_t Stamp = 0; // occupied when equal to SlotStamp
    };

    // One edge of the edge table: its key (two quantised end points, or an edge id and five zeros), the mesh
    // triangle that stored it, its end points (m), how many triangles use it and the stored triangle's position.
    struct FEdgeSlot
    {
        std::int64_t Key[6] = {};
        std::uint64_t Triangle = 0;
        double Ends[6] = {};
        std::int32_t Uses = 0;
        std::int32_t Position = 0;
        std::uint64_t Stamp = 0; // occupied when equal to EdgeStamp
        std::uint64_t Reserved = 0;
    };

    std::vector<FSlot> Slots;         // never shrinks while it fits the budget
    std::vector<FEdgeSlot> EdgeSlots; // allocated with the slots
    std::size_t Capacity = 0;         // slots in use: a power of two, at most Slots.size()
    std::size_t EdgeCapacity = 0;     // edge slots in use: a power of two, at most EdgeSlots.size()
    std::uint64_t SlotStamp = 1;
    std::uint64_t EdgeStamp = 1;
    std::uint64_t KeyCount = 0;  // keys inserted since the last build
    std::uint64_t EdgeCount = 0; // edges inserted since the last edge reset
};

static_assert(sizeof(FKorvathOpenHashIndex::FSlot) == 24);
static_assert(sizeof(FKorvathOpenHashIndex::FEdgeSlot) == 128);

// Prepares the index for KeyCount keys within BudgetBytes: at least 2 slots and 6 edge slots per key (powers of
// two, at least 8), all empty. False (storage released) when the budget cannot hold them.
bool BuildOpenHashIndex(FKorvathOpenHashIndex& Index, std::uint64_t KeyCount, std::uint64_t BudgetBytes);

// The slot-scattering hash of a key.
inline std::uint64_t MixOpenHashKey(std::uint64_t K)
{
    std::uint64_t Z = (K ^ (K >> 30)) * 0xbf58476d1ce4e5b9;
    Z ^= Z >> 27;
    Z *= 0x94d049bb133111eb;
    Z ^= Z >> 31;
    return Z;
}

// Inserts Key with Value unless present; either way answers the key's value. Defined here: patch joining
// asks it several times per triangle.
inline FKorvathKeyInsert InsertOrFindKey(FKorvathOpenHashIndex& Index, std::uint64_t Key, std::int64_t Value)
{
    const std::size_t Mask = Index.Capacity - 1;
    std::size_t Slot = MixOpenHashKey(Key) & Mask;
    for (std::size_t Probe = 0; Probe < Index.Capacity; ++Probe, Slot = (Slot + 1) & Mask)
    {
        FKorvathOpenHashIndex::FSlot& Entry = Index.Slots[Slot];
        if (Entry.Stamp != Index.SlotStamp)
        {
            Entry = {Key, Value, Index.SlotStamp};
            ++Index.KeyCount;
            return {Value, true};
        }
        if (Entry.Key == Key)
        {
            return {Entry.Value, false};
        }
    }
    return {};
}

// The key's value, or -1 when absent.
inline std::int64_t FindKey(const FKorvathOpenHashIndex& Index, std::uint64_t Key)
{
    const std::size_t Mask = Index.Capacity - 1;
    std::size_t Slot = MixOpenHashKey(Key) & Mask;
    for (std::size_t Probe = 0; Probe < Index.Capacity; ++Probe, Slot = (Slot + 1) & Mask)
    {
        const FKorvathOpenHashIndex::FSlot& Entry = Index.Slots[Slot];
        if (Entry.Stamp != Index.SlotStamp)
        {
            return -1;
        }
        if (Entry.Key == Key)
        {
            return Entry.Value;
        }
    }
    return -1;
}

// Empties every edge slot in constant time (a full clear when the stamp wraps).
void ResetEdgeSlots(FKorvathOpenHashIndex& Index);

// The edge slot holding Key, or the free slot where it belongs; null when the edge slots are full.
FKorvathOpenHashIndex::FEdgeSlot* FindEdgeSlot(FKorvathOpenHashIndex& Index, const std::int64_t (&Key)[6]);

// The edge slot holding the key of edge id Id (Id followed by five zeros), or the free slot where it belongs; null
// when the edge slots are full. Only for a table whose keys since the last reset are all edge ids, so that their
// first words tell them apart. Defined here: the edge index asks it three times per triangle.
inline FKorvathOpenHashIndex::FEdgeSlot* FindEdgeIdSlot(FKorvathOpenHashIndex& Index, std::int64_t Id)
{
    const std::size_t Mask = Index.EdgeCapacity - 1;
    std::size_t Slot = MixOpenHashKey(static_cast<std::uint64_t>(Id)) & Mask;
    for (std::size_t Probe = 0; Probe < Index.EdgeCapacity; ++Probe, Slot = (Slot + 1) & Mask)
    {
        FKorvathOpenHashIndex::FEdgeSlot& Entry = Index.EdgeSlots[Slot];
        if (Entry.Stamp != Index.EdgeStamp || Entry.Key[0] == Id)
        {
            return &Entry;
        }
    }
    return nullptr;
}

void ReleaseOpenHashIndex(FKorvathOpenHashIndex& Index);
