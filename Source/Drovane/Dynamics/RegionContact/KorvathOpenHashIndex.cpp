/*
 * Manages the storage of the hash index and finds slots in its edge table. BuildOpenHashIndex
 * sizes both arrays within a byte budget and must succeed before keys are inserted. A slot is
 * occupied only while its stamp equals the current one, so changing that number empties a table
 * without touching its slots.
 */
#include "Drovane/Dynamics/RegionContact/KorvathOpenHashIndex.h"

#include <algorithm>
#include <limits>

namespace
{
// Powers of two let the probes wrap with a mask instead of a division; 200 gives 256, and small
// values give 8.
std::uint64_t PowerOfTwoAtLeast(std::uint64_t Value)
{
    std::uint64_t Result = 8;
    while (Result < Value)
    {
        Result *= 2;
    }
    return Result;
}

// The edge slot's start for a key: each word folded in by a multiply and the sum scattered once. Edge ids leave
// five zero words, quantised points differ in their low bits, and both spread over all slots.
std::uint64_t EdgeKeyHash(const std::int64_t (&Key)[6])
{
    std::uint64_t Hash = static_cast<std::uint64_t>(Key[0]);
    for (int Word = 1; Word < 6; ++Word)
    {
        Hash = Hash * 0x9e3779b97f4a7c15 ^ static_cast<std::uint64_t>(Key[Word]);
    }
    // FindEdgeIdSlot hashes the id alone and so starts elsewhere for the same key; edges stored
    // through one finder must not be looked up through the other before a reset.
    return MixOpenHashKey(Hash);
}

std::uint64_t StorageBytes(const FKorvathOpenHashIndex& Index)
{
    return Index.Slots.size() * sizeof(FKorvathOpenHashIndex::FSlot) +
           Index.EdgeSlots.size() * sizeof(FKorvathOpenHashIndex::FEdgeSlot);
}
} // namespace

// With both capacities at 0 the probe loops do not run, so lookups answer as absent or full.
void ReleaseOpenHashIndex(FKorvathOpenHashIndex& Index)
{
    Index.Slots = {};
    Index.EdgeSlots = {};
    Index.Capacity = 0;
    Index.EdgeCapacity = 0;
    Index.KeyCount = 0;
    Index.EdgeCount = 0;
}

bool BuildOpenHashIndex(FKorvathOpenHashIndex& Index, std::uint64_t KeyCount, std::uint64_t BudgetBytes)
{
    if (KeyCount > 0x5555555555555555)
    {
        return false;
    }
    const std::uint64_t SlotCapacity = PowerOfTwoAtLeast(2 * KeyCount);
    const std::uint64_t EdgeCapacity = PowerOfTwoAtLeast(6 * KeyCount);
    // Dividing first keeps the products below from overflowing. Edge slots are charged 256 bytes,
    // twice their size: 100 keys need 256 slots and 1024 edge slots, so 6144 + 262144 = 268288
    // bytes.
    if (BudgetBytes / 24 < SlotCapacity || BudgetBytes / 128 < EdgeCapacity || BudgetBytes / 256 < EdgeCapacity ||
        BudgetBytes - 256 * EdgeCapacity < 24 * SlotCapacity)
    {
        return false;
    }
    if (StorageBytes(Index) > BudgetBytes)
    {
        ReleaseOpenHashIndex(Index);
    }
    if (Index.Slots.size() < SlotCapacity)
    {
        Index.Slots.resize(SlotCapacity);
    }
    // Wrapping to 0 would make never-used slots, whose stamp is 0, look occupied.
    if (Index.SlotStamp == std::numeric_limits<std::uint64_t>::max())
    {
        for (FKorvathOpenHashIndex::FSlot& Slot : Index.Slots)
        {
            Slot.Stamp = 0;
        }
        Index.SlotStamp = 1;
    }
    else
    {
        ++Index.SlotStamp;
    }
    if (Index.EdgeSlots.size() < EdgeCapacity)
    {
        Index.EdgeSlots.assign(EdgeCapacity, FKorvathOpenHashIndex::FEdgeSlot{});
        Index.EdgeStamp = 1;
    }
    Index.Capacity = SlotCapacity;
    Index.EdgeCapacity = EdgeCapacity;
    Index.KeyCount = 0;
    Index.EdgeCount = 0;
    // An array kept from a larger build and one grown just now can exceed the budget together.
    if (StorageBytes(Index) > BudgetBytes)
    {
        ReleaseOpenHashIndex(Index);
        return false;
    }
    return true;
}

void ResetEdgeSlots(FKorvathOpenHashIndex& Index)
{
    if (++Index.EdgeStamp == 0)
    {
        for (FKorvathOpenHashIndex::FEdgeSlot& Slot : Index.EdgeSlots)
        {
            Slot.Stamp = 0;
        }
        Index.EdgeStamp = 1;
    }
    Index.EdgeCount = 0;
}

FKorvathOpenHashIndex::FEdgeSlot* FindEdgeSlot(FKorvathOpenHashIndex& Index, const std::int64_t (&Key)[6])
{
    const std::size_t Mask = Index.EdgeCapacity - 1;
    std::size_t Slot = EdgeKeyHash(Key) & Mask;
    for (std::size_t Probe = 0; Probe < Index.EdgeCapacity; ++Probe, Slot = (Slot + 1) & Mask)
    {
        FKorvathOpenHashIndex::FEdgeSlot& Entry = Index.EdgeSlots[Slot];
        // The caller tells a hit from a free slot by its stamp; a free one stays free until the
        // caller sets Stamp to EdgeStamp.
        if (Entry.Stamp != Index.EdgeStamp || std::equal(std::begin(Key), std::end(Key), std::begin(Entry.Key)))
        {
            return &Entry;
        }
    }
    return nullptr;
}
