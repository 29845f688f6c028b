/*
 * Checks a cache that keeps computed cell columns under keys of 64-bit words, in one memory block
 * divided by a buddy allocator and ordered by a least-recently-used list. The tests drive it
 * through its init, insert, store, probe and upkeep functions, while CheckInvariants reads the raw
 * block to prove that no arena unit is lost or used twice. An insert does not evict: when it finds
 * no room it fails and leaves a request, which later upkeep calls work off in small batches. The
 * randomised test keeps a plain list beside the cache and compares contents and order.
 */
#include "Drovane/Dynamics/MeshContact/KorvathCellResultCache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <random>
#include <vector>

namespace
{
// Copies with memcpy because the arena is raw bytes, where reading through a typed pointer would
// break the aliasing rules. Offset counts from the start of the arena, not of the block, and Field
// is the byte position inside the header found there.
template <typename T> T ReadField(FKorvathCellResultCache& Cache, std::int32_t Offset, std::size_t Field)
{
    T Value;
    std::memcpy(&Value, Cache.Block.get() + Cache.ArenaOffset + Offset + Field, sizeof(T));
    return Value;
}

// The class map has one byte for each 256-byte unit. At the first unit of a block it holds the
// size class plus one if the block is free, and zero if it holds an entry.
std::uint8_t ClassMapAt(const FKorvathCellResultCache& Cache, std::int64_t Offset)
{
    return Cache.Block[Cache.ClassMapOffset + static_cast<std::size_t>(Offset / 256)];
}

// Walks every list of the cache and checks that free blocks and entries tile the arena exactly, that free
// buddies have merged and that the counters agree. Returns the entries' keys from most to least recently used.
std::vector<std::vector<std::uint64_t>> CheckInvariants(FKorvathCellResultCache& Cache)
{
    std::vector<std::uint8_t> Owner(Cache.ArenaSize / 256, 0);
    // A block of class C spans 2^C bytes, so class 10 at offset 2048 marks units 8 to 11. A unit
    // marked twice means two blocks overlap; one left unmarked at the end belongs to no list.
    const auto Cover = [&](std::int64_t Offset, int Class)
    {
        EXPECT_EQ(Offset % (std::int64_t{1} << Class), 0) << "block aligned to its size";
        for (std::int64_t Unit = Offset / 256; Unit < (Offset + (std::int64_t{1} << Class)) / 256; ++Unit)
        {
            EXPECT_EQ(Owner[Unit], 0) << "unit " << Unit << " covered twice";
            Owner[Unit] = 1;
        }
    };
    // Starts at class 0 instead of SmallestClass so that a block filed under too small a class is
    // noticed as well.
    for (int Class = 0; Class < FKorvathCellResultCache::ClassCount; ++Class)
    {
        std::int32_t Previous = -1;
        // A free block carries its own links, next at byte 0 and previous at byte 4. The list ends
        // at a negative offset because 0 is a valid block.
        for (std::int32_t Free = Cache.FreeHeads[Class]; Free >= 0; Free = ReadField<std::int32_t>(Cache, Free, 0))
        {
            EXPECT_GE(Class, FKorvathCellResultCache::SmallestClass);
            EXPECT_EQ(ReadField<std::int32_t>(Cache, Free, 4), Previous);
            EXPECT_EQ(ClassMapAt(Cache, Free), Class + 1);
            Cover(Free, Class);
            // Flipping the size bit gives the buddy: class 9 at offset 1024 pairs with 1536. The
            // top class is left out because its block spans the arena, so the flipped offset would
            // index past the class map.
            if (Class < Cache.TopClass)
            {
                EXPECT_NE(ClassMapAt(Cache, Free ^ (std::int64_t{1} << Class)), Class + 1) << "unmerged buddies";
            }
            Previous = Free;
        }
    }
    std::vector<std::vector<std::uint64_t>> Keys;
    std::uint64_t Bytes = 0;
    std::int32_t Previous = -1;
    // In an entry's header the previous link is at byte 12, the next link at 16, the class at 20
    // and the number of key words at 24; the key starts at 40.
    for (std::int32_t Entry = Cache.LruHead; Entry >= 0; Entry = ReadField<std::int32_t>(Cache, Entry, 16))
    {
        EXPECT_EQ(ReadField<std::int32_t>(Cache, Entry, 12), Previous);
        const int Class = ReadField<std::int32_t>(Cache, Entry, 20);
        EXPECT_EQ(ClassMapAt(Cache, Entry), 0);
        Cover(Entry, Class);
        // Adds the whole block rather than the bytes filled, since BytesInUse is counted that way.
        Bytes += std::uint64_t{1} << Class;
        std::vector<std::uint64_t> Key(ReadField<std::uint32_t>(Cache, Entry, 24));
        std::memcpy(Key.data(), Cache.Block.get() + Cache.ArenaOffset + Entry + 40, Key.size() * 8);
        Keys.push_back(Key);
        Previous = Entry;
    }
    // Holds for an empty cache too: Previous is then still -1, and so must the tail be.
    EXPECT_EQ(Cache.LruTail, Previous);
    for (std::size_t Unit = 0; Unit < Owner.size(); ++Unit)
    {
        EXPECT_EQ(Owner[Unit], 1) << "unit " << Unit << " lost";
    }
    EXPECT_EQ(Keys.size(), Cache.LiveEntries);
    EXPECT_EQ(Bytes, Cache.BytesInUse);
    return Keys;
}

struct FEntry
{
    std::vector<std::uint64_t> Key;
    std::vector<FKorvathCachedCellColumn> Columns;
    std::vector<FKorvathCachedColumnInterval> Intervals;
};

// Serial makes each key unique, whatever random words follow it. Keys get two to seven words and
// entries zero to MaxColumns columns, so block sizes vary and empty entries occur.
FEntry MakeEntry(std::mt19937_64& Random, std::uint64_t Serial, int MaxColumns)
{
    FEntry Entry;
    Entry.Key = {FKorvathCellResultCache::CellTag, Serial};
    for (int Word = static_cast<int>(Random() % 6); Word > 0; --Word)
    {
        Entry.Key.push_back(Random());
    }
    Entry.Columns.resize(Random() % (MaxColumns + 1));
    for (FKorvathCachedCellColumn& Column : Entry.Columns)
    {
        Column.X = static_cast<double>(Random() % 1000);
        Column.IntervalCount = 1;
    }
    // One interval for each column, so the randomised test can compare both arrays with a single
    // index.
    Entry.Intervals.resize(Entry.Columns.size());
    for (FKorvathCachedColumnInterval& Interval : Entry.Intervals)
    {
        Interval.Top = static_cast<double>(Random() % 1000);
    }
    return Entry;
}
} // namespace

TEST(KorvathCellResultCache, BudgetSizesTheArena)
{
    struct FCase
    {
        const char* Name;
        std::uint64_t Budget;
        std::uint64_t Arena;
        std::uint64_t Buckets;
    };
    // The arena is a power of two that must fit beside the tables. The smallest budget is 968
    // bytes: 440 fixed, 64 buckets of 4 bytes, 16 for the padded class map and a 256-byte arena.
    // With 64 KiB, a 64 KiB arena would leave no room for the tables, hence 32 KiB.
    const FCase Cases[] = {{"8 MiB", 8u << 20, 4u << 20, 4096},
                           {"just enough for the smallest arena", 440 + 256 + 272, 256, 64},
                           {"64 KiB", 64u << 10, 32u << 10, 64},
                           {"1 GiB is capped", 1u << 30, 64u << 20, 4096}};
    for (const FCase& Case : Cases)
    {
        FKorvathCellResultCache Cache;
        InitCellResultCache(Cache, Case.Budget);
        ASSERT_TRUE(Cache.bEnabled) << Case.Name;
        EXPECT_EQ(Cache.ArenaSize, Case.Arena) << Case.Name;
        EXPECT_EQ(Cache.BucketCount, Case.Buckets) << Case.Name;
        EXPECT_EQ(Cache.ArenaOffset % 16, 0u) << Case.Name;
        EXPECT_LE(Cache.AccountedBytes, Case.Budget) << Case.Name;
        CheckInvariants(Cache);
    }
    FKorvathCellResultCache Eight;
    InitCellResultCache(Eight, 8u << 20);
    EXPECT_EQ(Eight.ArenaOffset - Eight.ClassMapOffset, 16u << 10) << "a 16 KiB class map";
    EXPECT_EQ(Eight.AccountedBytes, (4u << 20) + 4 * 4096 + (16u << 10) + 440);
}

TEST(KorvathCellResultCache, DisabledCacheMissesAndRefuses)
{
    // 900 falls just short of the 968 bytes the smallest arena needs. A disabled cache still
    // counts its lookups and failed inserts.
    for (std::uint64_t Budget : {0ull, 440ull, 900ull})
    {
        FKorvathCellResultCache Cache;
        InitCellResultCache(Cache, Budget);
        EXPECT_FALSE(Cache.bEnabled) << Budget;
        const std::uint64_t Key[] = {FKorvathCellResultCache::CellTag, 1};
        EXPECT_FALSE(InsertCellResult(Cache, Key, {}, {}, false)) << Budget;
        EXPECT_FALSE(ProbeCellResultCache(Cache, Key, true).bHit) << Budget;
        CellResultCacheUpkeep(Cache);
        EXPECT_EQ(Cache.FailedInserts, 1u) << Budget;
        EXPECT_EQ(Cache.Misses, 1u) << Budget;
        EXPECT_EQ(Cache.FlaggedMisses, 1u) << Budget;
        EXPECT_EQ(Cache.TaggedLookups, 1u) << Budget;
    }
}

TEST(KorvathCellResultCache, StoredColumnsComeBackUnderTheirExactKey)
{
    FKorvathCellResultCache Cache;
    InitCellResultCache(Cache, 1u << 20);
    std::vector<FKorvathMeshColumn> Columns(3);
    Columns[0].X = 9.0; // before FirstColumn: not stored
    Columns[1] = {0.02, 0.06, 0.0016, {{0.0, 0.1, 7, false}, {0.2, 0.3, 4, true}}};
    Columns[2] = {0.06, 0.06, 0.0008, {{0.05, 0.1, 4, true}}};
    // Stored intervals name a triangle by its position in this list, not by its input number: 7,
    // 4, 4 become 1, 0, 0.
    const std::uint64_t CellTriangles[] = {4, 7};
    const std::uint64_t Key[] = {FKorvathCellResultCache::CellTag, 42, 0x3ff0000000000000};
    ASSERT_TRUE(StoreCellColumns(Cache, Columns, 1, Key, CellTriangles));

    const FKorvathCellCacheProbe Probe = ProbeCellResultCache(Cache, Key, false);
    ASSERT_TRUE(Probe.bHit);
    ASSERT_EQ(Probe.ColumnCount, 2u);
    ASSERT_EQ(Probe.IntervalCount, 3u);
    EXPECT_EQ(Probe.Columns[0].X, 0.02);
    EXPECT_EQ(Probe.Columns[0].Weight, 0.0016);
    EXPECT_EQ(Probe.Columns[0].FirstInterval, 0);
    EXPECT_EQ(Probe.Columns[0].IntervalCount, 2);
    // The intervals of all stored columns lie in one array; the first column takes two, so the
    // second starts at 2.
    EXPECT_EQ(Probe.Columns[1].FirstInterval, 2);
    EXPECT_EQ(Probe.Intervals[0].CellTriangle, 1);
    EXPECT_EQ(Probe.Intervals[1].CellTriangle, 0);
    EXPECT_EQ(Probe.Intervals[1].bRestsOnGround, 1);
    EXPECT_EQ(Probe.Intervals[2].Bottom, 0.05);

    // Shorter is a prefix of the stored key and Other differs in the first word alone, so a hit
    // needs both length and every word to match. The first word also decides which lookup counter
    // rises.
    const std::uint64_t Shorter[] = {FKorvathCellResultCache::CellTag, 42};
    const std::uint64_t Other[] = {0x43454c4c00000001, 42, 0x3ff0000000000000};
    EXPECT_FALSE(ProbeCellResultCache(Cache, Shorter, false).bHit);
    EXPECT_FALSE(ProbeCellResultCache(Cache, Other, true).bHit);
    EXPECT_EQ(Cache.TaggedLookups, 2u);
    EXPECT_EQ(Cache.OtherLookups, 1u);
    EXPECT_EQ(Cache.Hits, 1u);
    EXPECT_EQ(Cache.UnflaggedInserts, 1u);

    const std::uint64_t Missing[] = {4};
    EXPECT_FALSE(StoreCellColumns(Cache, Columns, 1, Other, Missing)) << "a triangle outside the cell list aborts";
    EXPECT_EQ(Cache.LiveEntries, 1u);
}

TEST(KorvathCellResultCache, EntriesOverSixtyFourKibibytesAreNeverStored)
{
    FKorvathCellResultCache Cache;
    InitCellResultCache(Cache, 8u << 20);
    const std::uint64_t Key[] = {1};
    // The division rounds down to 2046 columns: 40 + 8 + 2046 * 32 = 65520 bytes, which takes a 64
    // KiB block. One more column makes 65552 and no longer fits.
    std::vector<FKorvathCachedCellColumn> Columns((65536 - 40 - 8) / 32);
    EXPECT_TRUE(InsertCellResult(Cache, Key, Columns, {}, false)) << "exactly 64 KiB";
    Columns.push_back({});
    EXPECT_FALSE(InsertCellResult(Cache, Key, Columns, {}, false));
    EXPECT_FALSE(Cache.bEvictionRequested) << "an oversized entry asks for no eviction";
    std::vector<FKorvathMeshColumn> Cell(2100);
    EXPECT_FALSE(StoreCellColumns(Cache, Cell, 0, Key, {}));
    CheckInvariants(Cache);
}

TEST(KorvathCellResultCache, RandomisedInsertsAndEvictionsKeepTheAllocatorSound)
{
    std::mt19937_64 Random(7);
    FKorvathCellResultCache Cache;
    InitCellResultCache(Cache, 64u << 10);
    ASSERT_EQ(Cache.ArenaSize, 32u << 10);
    std::list<FEntry> Live; // most recently used first
    std::uint64_t Serial = 0;
    std::uint64_t FailedForSpace = 0;
    for (int Step = 0; Step < 6000; ++Step)
    {
        // Half the steps insert, three in ten probe and the rest run upkeep, as do probe steps
        // while nothing is live.
        const std::uint64_t Choice = Random() % 10;
        if (Choice < 5)
        {
            FEntry Entry = MakeEntry(Random, ++Serial, 120);
            const bool bWasRequested = Cache.bEvictionRequested;
            if (InsertCellResult(Cache, Entry.Key, Entry.Columns, Entry.Intervals, Step % 2 == 0))
            {
                Live.push_front(std::move(Entry));
            }
            else
            {
                ++FailedForSpace;
                EXPECT_TRUE(Cache.bEvictionRequested || bWasRequested);
            }
        }
        else if (Choice < 8 && !Live.empty())
        {
            auto It = Live.begin();
            std::advance(It, static_cast<long>(Random() % Live.size()));
            const FKorvathCellCacheProbe Probe = ProbeCellResultCache(Cache, It->Key, false);
            ASSERT_TRUE(Probe.bHit) << "step " << Step;
            ASSERT_EQ(Probe.ColumnCount, It->Columns.size());
            for (std::size_t Index = 0; Index < It->Columns.size(); ++Index)
            {
                ASSERT_EQ(Probe.Columns[Index].X, It->Columns[Index].X);
                ASSERT_EQ(Probe.Intervals[Index].Top, It->Intervals[Index].Top);
            }
            // A hit makes the entry the most recent, so the model moves its node to the front too.
            // This comes after the comparisons, which still read through It.
            Live.splice(Live.begin(), Live, It);
        }
        else
        {
            const std::uint64_t Before = Cache.Evictions;
            CellResultCacheUpkeep(Cache);
            // Upkeep evicts from the least recent end, so the same number of nodes comes off the
            // back of the model.
            const std::uint64_t Evicted = Cache.Evictions - Before;
            ASSERT_LE(Evicted, 8u);
            ASSERT_LE(Cache.UpkeepEvictedBytes, 65536u);
            for (std::uint64_t Count = 0; Count < Evicted; ++Count)
            {
                Live.pop_back();
            }
        }
        if (Step % 50 == 0)
        {
            const std::vector<std::vector<std::uint64_t>> Keys = CheckInvariants(Cache);
            // Must stop the test on a mismatch, because the loop below advances It once per key
            // without checking for the end.
            ASSERT_EQ(Keys.size(), Live.size()) << "step " << Step;
            auto It = Live.begin();
            for (const std::vector<std::uint64_t>& Key : Keys)
            {
                ASSERT_EQ(Key, It->Key) << "LRU order at step " << Step;
                ++It;
            }
        }
    }
    EXPECT_GT(FailedForSpace, 100u);
    EXPECT_GT(Cache.Evictions, 100u);
    EXPECT_EQ(Cache.PeakUpkeepEvictedEntries <= 8, true);

    // Evicting everything merges the arena back into one free block.
    while (Cache.LiveEntries > 0)
    {
        // Upkeep clears the request once enough is free and does nothing without one, so it is
        // raised again for each call.
        Cache.bEvictionRequested = true;
        CellResultCacheUpkeep(Cache);
    }
    CheckInvariants(Cache);
    EXPECT_EQ(Cache.FreeHeads[Cache.TopClass], 0);
}

TEST(KorvathCellResultCache, UpkeepStopsOnceAQuarterIsFreeAndTheWantedClassExists)
{
    FKorvathCellResultCache Cache;
    InitCellResultCache(Cache, 64u << 10); // a 32 KiB arena: 128 blocks of 256 bytes
    std::uint64_t Serial = 0;
    // A one-word key without columns needs 48 bytes and takes a 256-byte block. The 129th insert
    // finds the arena full, fails and raises the request.
    while (true)
    {
        const std::uint64_t Key[] = {++Serial};
        if (!InsertCellResult(Cache, Key, {}, {}, false))
        {
            break;
        }
    }
    EXPECT_EQ(Cache.LiveEntries, 128u);
    ASSERT_TRUE(Cache.bEvictionRequested);
    // Eight per call, oldest first, until a quarter (32 blocks) is free: four calls.
    for (int Call = 1; Call <= 4; ++Call)
    {
        EXPECT_TRUE(Cache.bEvictionRequested) << "call " << Call;
        CellResultCacheUpkeep(Cache);
        EXPECT_EQ(Cache.UpkeepEvictedEntries, 8u) << "call " << Call;
    }
    EXPECT_FALSE(Cache.bEvictionRequested);
    // Four calls of eight removed keys 1 to 32, which leaves 33 as the oldest survivor.
    const std::uint64_t Oldest[] = {1};
    const std::uint64_t FirstKept[] = {33};
    EXPECT_FALSE(ProbeCellResultCache(Cache, Oldest, false).bHit);
    EXPECT_TRUE(ProbeCellResultCache(Cache, FirstKept, false).bHit);
    CellResultCacheUpkeep(Cache);
    EXPECT_EQ(Cache.LiveEntries, 96u) << "no request, no eviction";
    CheckInvariants(Cache);
}
