/*
 * Open-addressing hash tables with linear probing: one maps 64-bit keys to values, the other holds
 * edge records under six-word keys. A slot counts as filled only while its stamp equals the
 * table's current stamp, so emptying a table is usually a single increment. BuildOpenHashIndex
 * sizes both within a byte budget and must succeed before keys are inserted; ResetEdgeSlots
 * empties the edge table alone. Entries are not removed singly, so a probe may stop at the first
 * stale slot.
 */
#include "Drovane/Dynamics/KorvathOpenHashIndex.h"

#include "Drovane/Dynamics/KorvathMeshPrimitives.h"

#include <algorithm>
#include <limits>

namespace
{
std::uint64_t Mix(std::uint64_t K)
{
    // The tables keep only the low bits of the hash, so the shifts and multiplications carry the
    // key's high bits down into them.
    std::uint64_t Z = (K ^ (K >> 30)) * 0xbf58476d1ce4e5b9;
    Z ^= Z >> 27;
    Z *= 0x94d049bb133111eb;
    Z ^= Z >> 31;
    return Z;
}

std::uint64_t PowerOfTwoAtLeast(std::uint64_t Value)
{
    std::uint64_t Result = 8;
    while (Result < Value)
    {
        Result *= 2;
    }
    return Result;
}

std::uint64_t StorageBytes(const FKorvathOpenHashIndex& Index)
{
    return Index.Slots.size() * sizeof(FKorvathOpenHashIndex::FSlot) +
           Index.EdgeSlots.size() * sizeof(FKorvathOpenHashIndex::FEdgeSlot);
}
} // namespace

void ReleaseOpenHashIndex(FKorvathOpenHashIndex& Index)
{
    // The stamps are left alone; with both capacities at zero the probe loops do not run, so
    // lookups miss until the next build.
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
    // Twice the keys keeps the key table at most half full, and six per key leaves the same room
    // for three edges per triangle: 100 keys give 256 and 1024 slots.
    const std::uint64_t SlotCapacity = PowerOfTwoAtLeast(2 * KeyCount);
    const std::uint64_t EdgeCapacity = PowerOfTwoAtLeast(6 * KeyCount);
    // Dividing first keeps the products from overflowing. For 100 keys the need is 256 * 1024 + 24
    // * 256 = 268288 bytes.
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
    // At the last stamp value the old slots are wiped and counting restarts at 1, so no old entry
    // can look current.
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
    if (StorageBytes(Index) > BudgetBytes)
    {
        ReleaseOpenHashIndex(Index);
        return false;
    }
    return true;
}

// A key already present keeps its first value and comes back with bInserted false.
FKorvathKeyInsert InsertOrFindKey(FKorvathOpenHashIndex& Index, std::uint64_t Key, std::int64_t Value)
{
    const std::size_t Mask = Index.Capacity - 1;
    std::size_t Slot = Mix(Key) & Mask;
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

std::int64_t FindKey(const FKorvathOpenHashIndex& Index, std::uint64_t Key)
{
    const std::size_t Mask = Index.Capacity - 1;
    std::size_t Slot = Mix(Key) & Mask;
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

// Returns the slot holding Key or the first stale one; the caller tells them apart by the stamp
// and must fill a stale slot itself. Null means that no such slot was met.
FKorvathOpenHashIndex::FEdgeSlot* FindEdgeSlot(FKorvathOpenHashIndex& Index, const std::int64_t (&Key)[6])
{
    const std::size_t Mask = Index.EdgeCapacity - 1;
    std::size_t Slot = Mix(HashKeyWords(Key)) & Mask;
    for (std::size_t Probe = 0; Probe < Index.EdgeCapacity; ++Probe, Slot = (Slot + 1) & Mask)
    {
        FKorvathOpenHashIndex::FEdgeSlot& Entry = Index.EdgeSlots[Slot];
        if (Entry.Stamp != Index.EdgeStamp || std::equal(std::begin(Key), std::end(Key), std::begin(Entry.Key)))
        {
            return &Entry;
        }
    }
    return nullptr;
}
