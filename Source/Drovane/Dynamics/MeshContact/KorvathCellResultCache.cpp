/*
 * Keeps cell results in one block of memory that InitCellResultCache sizes and divides.
 * StoreCellColumns and InsertCellResult copy results in through AddEntry, and ProbeCellResultCache
 * finds them again. Blocks refer to each other by arena offset, with -1 as the end: an entry sits
 * in one hash chain and in the recency list, a free block in the free list of its size class. An
 * insert that finds no room evicts nothing; it leaves a request that CellResultCacheUpkeep works
 * off later.
 */
#include "Drovane/Dynamics/MeshContact/KorvathCellResultCache.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace
{
constexpr std::uint64_t MaximumArena = 0x4000000; // 64 MiB
constexpr std::uint64_t MaximumEntryBytes = 65536;
// A multiple of 8, so the key words and the columns behind them start on 8-byte boundaries.
constexpr std::uint64_t HeaderBytes = 40;
constexpr std::uint64_t UnitBytes = 256; // one class-map byte per unit
constexpr std::uint64_t UpkeepEntryLimit = 8;
// Equal to the largest block an entry can take, so the first eviction of an upkeep call always
// fits.
constexpr std::uint64_t UpkeepByteLimit = 65536;

// Entry header fields (byte offsets inside a block in use).
constexpr std::size_t HashField = 0;
constexpr std::size_t ChainField = 8;
constexpr std::size_t LruPreviousField = 12;
constexpr std::size_t LruNextField = 16;
constexpr std::size_t ClassField = 20;
constexpr std::size_t WordCountField = 24;
constexpr std::size_t ColumnCountField = 28;
constexpr std::size_t IntervalCountField = 32;
// A free block holds its free-list links.
constexpr std::size_t FreeNextField = 0;
constexpr std::size_t FreePreviousField = 4;

// Stays a power of two because the arena is one, which BucketMask relies on. A 1 MiB arena gets
// 1024 buckets.
std::uint64_t BucketCountFor(std::uint64_t Arena)
{
    return Arena <= 0xFFFF ? 64 : std::min<std::uint64_t>(Arena / 1024, 4096);
}

// Rounds up to 16 to keep the arena behind the tables aligned: a 256-byte arena needs 256 bucket
// bytes and 1 map byte, rounded to 272.
std::uint64_t TablesBytesFor(std::uint64_t Arena)
{
    return (4 * BucketCountFor(Arena) + Arena / UnitBytes + 15) & ~std::uint64_t{15};
}

unsigned char* Arena(FKorvathCellResultCache& Cache)
{
    return Cache.Block.get() + Cache.ArenaOffset;
}

std::int32_t* Buckets(FKorvathCellResultCache& Cache)
{
    return reinterpret_cast<std::int32_t*>(Cache.Block.get());
}

unsigned char& ClassMapAt(FKorvathCellResultCache& Cache, std::int32_t Offset)
{
    return Cache.Block[Cache.ClassMapOffset + static_cast<std::size_t>(Offset) / UnitBytes];
}

// memcpy of an empty span, whose data pointer may be null.
void CopyBytes(unsigned char* Target, const void* Source, std::size_t Bytes)
{
    if (Bytes > 0)
    {
        std::memcpy(Target, Source, Bytes);
    }
}

template <typename T> T Read(FKorvathCellResultCache& Cache, std::int32_t Offset, std::size_t Field)
{
    T Value;
    std::memcpy(&Value, Arena(Cache) + Offset + Field, sizeof(T));
    return Value;
}

template <typename T> void Write(FKorvathCellResultCache& Cache, std::int32_t Offset, std::size_t Field, T Value)
{
    std::memcpy(Arena(Cache) + Offset + Field, &Value, sizeof(T));
}

// The low bits pick the bucket, so each round folds the high half down into them. Different keys
// can share a hash, so the probe also compares the words.
std::uint64_t HashKey(std::span<const std::uint64_t> Key)
{
    std::uint64_t H = 0x14650fb0739d0383;
    for (std::uint64_t Word : Key)
    {
        H ^= Word;
        H *= 0x100000001b3;
        H ^= H >> 32;
    }
    return static_cast<std::uint64_t>(Key.size()) ^ H;
}

// Puts the block at the front of its class's free list. The map byte written last is what
// EvictEntry reads to find a buddy it can merge.
void PushFree(FKorvathCellResultCache& Cache, std::int32_t Offset, int Class)
{
    const std::int32_t Head = Cache.FreeHeads[Class];
    Write<std::int32_t>(Cache, Offset, FreeNextField, Head);
    Write<std::int32_t>(Cache, Offset, FreePreviousField, -1);
    if (Head >= 0)
    {
        Write<std::int32_t>(Cache, Head, FreePreviousField, Offset);
    }
    Cache.FreeHeads[Class] = Offset;
    ClassMapAt(Cache, Offset) = static_cast<unsigned char>(Class + 1);
}

// Class must be the list the block is in, since a block without a predecessor moves that list's
// head. Clearing the map byte keeps a later eviction from merging with a block that has been
// handed out.
void RemoveFree(FKorvathCellResultCache& Cache, std::int32_t Offset, int Class)
{
    const std::int32_t Next = Read<std::int32_t>(Cache, Offset, FreeNextField);
    const std::int32_t Previous = Read<std::int32_t>(Cache, Offset, FreePreviousField);
    if (Previous >= 0)
    {
        Write<std::int32_t>(Cache, Previous, FreeNextField, Next);
    }
    else
    {
        Cache.FreeHeads[Class] = Next;
    }
    if (Next >= 0)
    {
        Write<std::int32_t>(Cache, Next, FreePreviousField, Previous);
    }
    ClassMapAt(Cache, Offset) = 0;
}

// Leaves the entry's own links stale, so the caller must push it again or free it.
void UnlinkLru(FKorvathCellResultCache& Cache, std::int32_t Offset)
{
    const std::int32_t Previous = Read<std::int32_t>(Cache, Offset, LruPreviousField);
    const std::int32_t Next = Read<std::int32_t>(Cache, Offset, LruNextField);
    if (Previous >= 0)
    {
        Write<std::int32_t>(Cache, Previous, LruNextField, Next);
    }
    else
    {
        Cache.LruHead = Next;
    }
    if (Next >= 0)
    {
        Write<std::int32_t>(Cache, Next, LruPreviousField, Previous);
    }
    else
    {
        Cache.LruTail = Previous;
    }
}

void PushLruHead(FKorvathCellResultCache& Cache, std::int32_t Offset)
{
    Write<std::int32_t>(Cache, Offset, LruPreviousField, -1);
    Write<std::int32_t>(Cache, Offset, LruNextField, Cache.LruHead);
    if (Cache.LruHead >= 0)
    {
        Write<std::int32_t>(Cache, Cache.LruHead, LruPreviousField, Offset);
    }
    Cache.LruHead = Offset;
    if (Cache.LruTail < 0)
    {
        Cache.LruTail = Offset;
    }
}

// The chain is singly linked, so the predecessor is found by walking the bucket that the stored
// hash selects; the hash must still be intact here.
void UnlinkChain(FKorvathCellResultCache& Cache, std::int32_t Offset)
{
    std::int32_t& Head = Buckets(Cache)[Read<std::uint64_t>(Cache, Offset, HashField) & Cache.BucketMask];
    const std::int32_t Next = Read<std::int32_t>(Cache, Offset, ChainField);
    if (Head == Offset)
    {
        Head = Next;
        return;
    }
    for (std::int32_t Entry = Head; Entry >= 0;)
    {
        const std::int32_t After = Read<std::int32_t>(Cache, Entry, ChainField);
        if (After == Offset)
        {
            Write<std::int32_t>(Cache, Entry, ChainField, Next);
            return;
        }
        Entry = After;
    }
}

// Returns an entry's block to the free lists, merged with free buddies as far as possible. The
// entry is unlinked first because PushFree writes its links over the hash.
void EvictEntry(FKorvathCellResultCache& Cache, std::int32_t Offset)
{
    int Class = Read<std::int32_t>(Cache, Offset, ClassField);
    UnlinkChain(Cache, Offset);
    UnlinkLru(Cache, Offset);
    const std::uint64_t Bytes = std::uint64_t{1} << Class;
    --Cache.LiveEntries;
    ++Cache.Evictions;
    Cache.BytesInUse -= Bytes;
    Cache.UpkeepEvictedBytes += Bytes;
    ++Cache.UpkeepEvictedEntries;

    std::int32_t Start = Offset;
    while (Class < Cache.TopClass)
    {
        // Buddies differ only in the bit of their size. In a 1024-byte arena, freeing 256 bytes at
        // 768 checks 512; if that is free at class 8, both become a class 9 block at 512, whose
        // buddy is 0.
        const std::int32_t Buddy = Start ^ static_cast<std::int32_t>(std::int64_t{1} << Class);
        // A buddy in use reads 0, and one that is split reads 0 or a smaller class, so neither is
        // merged.
        if (ClassMapAt(Cache, Buddy) != Class + 1)
        {
            break;
        }
        RemoveFree(Cache, Buddy, Class);
        Start = std::min(Start, Buddy);
        ++Class;
    }
    PushFree(Cache, Start, Class);
}
} // namespace

FKorvathCellResultCache::FKorvathCellResultCache()
{
    std::fill(std::begin(FreeHeads), std::end(FreeHeads), -1);
}

void InitCellResultCache(FKorvathCellResultCache& Cache, std::uint64_t BudgetBytes)
{
    Cache.Block.reset();
    Cache.ClassMapOffset = 0;
    Cache.ArenaOffset = 0;
    Cache.ArenaSize = 0;
    Cache.BucketCount = 0;
    Cache.BucketMask = 0;
    Cache.TopClass = 0;
    std::fill(std::begin(Cache.FreeHeads), std::end(Cache.FreeHeads), -1);
    Cache.LruHead = -1;
    Cache.LruTail = -1;
    Cache.bEnabled = false;
    Cache.bEvictionRequested = false;
    Cache.WantedClass = 0;
    Cache.AccountedBytes = 0;
    // The fields above now describe a disabled cache, so the early returns need no cleanup.
    if (BudgetBytes <= FKorvathCellResultCache::RecordBytes)
    {
        return;
    }
    const std::uint64_t Available = BudgetBytes - FKorvathCellResultCache::RecordBytes;
    std::uint64_t ArenaBytes = UnitBytes;
    for (std::uint64_t Candidate = 2 * UnitBytes; Candidate <= MaximumArena; Candidate *= 2)
    {
        if (Candidate + TablesBytesFor(Candidate) > Available)
        {
            break;
        }
        ArenaBytes = Candidate;
    }
    // The loop starts at 512, so the 256-byte minimum is tested here. It needs 256 + 272 bytes
    // besides the record, which makes 968 the smallest budget that enables the cache.
    if (ArenaBytes + TablesBytesFor(ArenaBytes) > Available)
    {
        return;
    }
    const std::uint64_t Tables = TablesBytesFor(ArenaBytes);
    const std::uint64_t Total = Tables + ArenaBytes;
    Cache.Block.reset(new (std::nothrow) unsigned char[Total]);
    if (!Cache.Block)
    {
        return;
    }
    Cache.BucketCount = BucketCountFor(ArenaBytes);
    Cache.BucketMask = Cache.BucketCount - 1;
    Cache.ClassMapOffset = 4 * Cache.BucketCount;
    Cache.ArenaOffset = Tables;
    Cache.ArenaSize = ArenaBytes;
    while ((std::uint64_t{1} << Cache.TopClass) < ArenaBytes)
    {
        ++Cache.TopClass;
    }
    std::fill(Buckets(Cache), Buckets(Cache) + Cache.BucketCount, -1);
    std::fill(Cache.Block.get() + Cache.ClassMapOffset, Cache.Block.get() + Cache.ArenaOffset, 0);
    // The whole arena begins as one free block. The map is zeroed before this because PushFree
    // sets a byte in it.
    PushFree(Cache, 0, Cache.TopClass);
    Cache.bEnabled = true;
    Cache.AccountedBytes = Total + FKorvathCellResultCache::RecordBytes;
}

// Returns pointers into the block, not copies. They stay valid across inserts, which take free
// blocks only, but not once an upkeep evicts the entry. Lookups and misses count even while the
// cache is disabled.
FKorvathCellCacheProbe ProbeCellResultCache(FKorvathCellResultCache& Cache, std::span<const std::uint64_t> Key,
                                            bool bFlag)
{
    FKorvathCellCacheProbe Probe;
    if (!Key.empty() && Key[0] == FKorvathCellResultCache::CellTag)
    {
        ++Cache.TaggedLookups;
    }
    else
    {
        ++Cache.OtherLookups;
    }
    if (Cache.bEnabled)
    {
        const std::uint64_t Hash = HashKey(Key);
        for (std::int32_t Entry = Buckets(Cache)[Hash & Cache.BucketMask]; Entry >= 0;
             Entry = Read<std::int32_t>(Cache, Entry, ChainField))
        {
            // The cheap hash and length tests come first; the byte compare decides.
            if (Read<std::uint64_t>(Cache, Entry, HashField) != Hash ||
                Read<std::uint32_t>(Cache, Entry, WordCountField) != Key.size() ||
                (!Key.empty() && std::memcmp(Arena(Cache) + Entry + HeaderBytes, Key.data(), Key.size_bytes()) != 0))
            {
                continue;
            }
            UnlinkLru(Cache, Entry);
            PushLruHead(Cache, Entry);
            const std::uint32_t Columns = Read<std::uint32_t>(Cache, Entry, ColumnCountField);
            unsigned char* Payload = Arena(Cache) + Entry + HeaderBytes + Key.size_bytes();
            Probe.bHit = true;
            Probe.ColumnCount = Columns;
            Probe.Columns = reinterpret_cast<const FKorvathCachedCellColumn*>(Payload);
            Probe.IntervalCount = Read<std::uint32_t>(Cache, Entry, IntervalCountField);
            Probe.Intervals = reinterpret_cast<const FKorvathCachedColumnInterval*>(
                Payload + Columns * sizeof(FKorvathCachedCellColumn));
            ++Cache.Hits;
            ++(bFlag ? Cache.FlaggedHits : Cache.UnflaggedHits);
            return Probe;
        }
    }
    ++Cache.Misses;
    ++(bFlag ? Cache.FlaggedMisses : Cache.UnflaggedMisses);
    return Probe;
}

namespace
{
// Takes a block for an entry of the given shape, writes its header and key and links it in; returns the payload
// start (the first column), or null when the entry is refused.
unsigned char* AddEntry(FKorvathCellResultCache& Cache, std::span<const std::uint64_t> Key, std::size_t ColumnCount,
                        std::size_t IntervalCount, bool bFlag)
{
    constexpr std::uint64_t Limit = std::numeric_limits<std::uint32_t>::max();
    // The counts are stored in 32-bit fields, and the limit also keeps the size sum below from
    // wrapping.
    if (!Cache.bEnabled || Key.size() > Limit || ColumnCount > Limit || IntervalCount > Limit)
    {
        ++Cache.FailedInserts;
        return nullptr;
    }
    const std::uint64_t Size = HeaderBytes + Key.size_bytes() + ColumnCount * sizeof(FKorvathCachedCellColumn) +
                               IntervalCount * sizeof(FKorvathCachedColumnInterval);
    if (Size > MaximumEntryBytes || Size > Cache.ArenaSize)
    {
        ++Cache.FailedInserts;
        return nullptr;
    }
    // Rounds up to a power of two: a 300-byte entry takes class 9, 512 bytes. Class can't pass
    // TopClass, because Size is at most ArenaSize.
    int Class = FKorvathCellResultCache::SmallestClass;
    while ((std::uint64_t{1} << Class) < Size)
    {
        ++Class;
    }
    int Source = Class;
    while (Source <= Cache.TopClass && Cache.FreeHeads[Source] < 0)
    {
        ++Source;
    }
    // The request only makes the next upkeep work; a later failure replaces the wanted class with
    // its own.
    if (Source > Cache.TopClass)
    {
        ++Cache.FailedInserts;
        Cache.bEvictionRequested = true;
        Cache.WantedClass = Class;
        return nullptr;
    }
    const std::int32_t Offset = Cache.FreeHeads[Source];
    RemoveFree(Cache, Offset, Source);
    // Halves the block until it fits, keeping the lower half and freeing the upper. Taking class 8
    // from a class 10 block at 0 frees 512 as class 9 and 256 as class 8, and keeps 0.
    while (Source > Class)
    {
        --Source;
        PushFree(Cache, Offset + static_cast<std::int32_t>(std::int64_t{1} << Source), Source);
    }

    const std::uint64_t Hash = HashKey(Key);
    Write<std::uint64_t>(Cache, Offset, HashField, Hash);
    Write<std::int32_t>(Cache, Offset, ClassField, Class);
    Write<std::uint32_t>(Cache, Offset, WordCountField, static_cast<std::uint32_t>(Key.size()));
    Write<std::uint32_t>(Cache, Offset, ColumnCountField, static_cast<std::uint32_t>(ColumnCount));
    Write<std::uint32_t>(Cache, Offset, IntervalCountField, static_cast<std::uint32_t>(IntervalCount));
    Write<std::uint32_t>(Cache, Offset, 36, 0);
    CopyBytes(Arena(Cache) + Offset + HeaderBytes, Key.data(), Key.size_bytes());

    // A key already present is not looked for. The new entry goes to the chain's front, so a probe
    // finds it before an older one with the same key.
    std::int32_t& Head = Buckets(Cache)[Hash & Cache.BucketMask];
    Write<std::int32_t>(Cache, Offset, ChainField, Head);
    Head = Offset;
    PushLruHead(Cache, Offset);

    ++Cache.Inserts;
    ++(bFlag ? Cache.FlaggedInserts : Cache.UnflaggedInserts);
    ++Cache.LiveEntries;
    Cache.BytesInUse += std::uint64_t{1} << Class;
    Cache.PeakBytesInUse = std::max(Cache.PeakBytesInUse, Cache.BytesInUse);
    return Arena(Cache) + Offset + HeaderBytes + Key.size_bytes();
}
} // namespace

// The entry can already be found when AddEntry returns, so both runs are copied at once, the
// intervals directly behind the columns, where the probe expects them.
bool InsertCellResult(FKorvathCellResultCache& Cache, std::span<const std::uint64_t> Key,
                      std::span<const FKorvathCachedCellColumn> Columns,
                      std::span<const FKorvathCachedColumnInterval> Intervals, bool bFlag)
{
    unsigned char* Payload = AddEntry(Cache, Key, Columns.size(), Intervals.size(), bFlag);
    if (Payload == nullptr)
    {
        return false;
    }
    CopyBytes(Payload, Columns.data(), Columns.size_bytes());
    CopyBytes(Payload + Columns.size_bytes(), Intervals.data(), Intervals.size_bytes());
    return true;
}

// Evicts from the least recently used end until a limit is reached or the list is empty, even if
// the wanted block appears sooner. A request can stay open over several calls.
void CellResultCacheUpkeep(FKorvathCellResultCache& Cache)
{
    if (!Cache.bEnabled || !Cache.bEvictionRequested)
    {
        return;
    }
    Cache.UpkeepEvictedBytes = 0;
    Cache.UpkeepEvictedEntries = 0;
    while (Cache.LruTail >= 0 && Cache.UpkeepEvictedEntries < UpkeepEntryLimit)
    {
        const std::int32_t Tail = Cache.LruTail;
        const std::uint64_t Bytes = std::uint64_t{1} << Read<std::int32_t>(Cache, Tail, ClassField);
        // Tested before evicting, so the byte limit is never passed: after two 32 KiB blocks, even
        // a 256-byte one must wait.
        if (Cache.UpkeepEvictedBytes + Bytes > UpkeepByteLimit)
        {
            break;
        }
        EvictEntry(Cache, Tail);
    }
    bool bWantedFree = false;
    for (int Class = Cache.WantedClass; Class <= Cache.TopClass; ++Class)
    {
        bWantedFree = bWantedFree || Cache.FreeHeads[Class] >= 0;
    }
    // Besides a large enough block, a quarter of the arena must be free, 256 KiB of 1 MiB, before
    // the request is dropped.
    if (bWantedFree && 4 * (Cache.ArenaSize - Cache.BytesInUse) >= Cache.ArenaSize)
    {
        Cache.bEvictionRequested = false;
    }
    Cache.PeakUpkeepEvictedBytes = std::max(Cache.PeakUpkeepEvictedBytes, Cache.UpkeepEvictedBytes);
    Cache.PeakUpkeepEvictedEntries = std::max(Cache.PeakUpkeepEvictedEntries, Cache.UpkeepEvictedEntries);
}

// Stores each interval's triangle as its index in CellTriangles: with 12, 40, 7 listed, triangle
// 40 becomes 1. FirstColumn may equal the size of Columns, which stores an entry without columns.
bool StoreCellColumns(FKorvathCellResultCache& Cache, std::span<const FKorvathMeshColumn> Columns,
                      std::size_t FirstColumn, std::span<const std::uint64_t> Key,
                      std::span<const std::uint64_t> CellTriangles)
{
    if (FirstColumn > Columns.size())
    {
        return false;
    }
    const std::span<const FKorvathMeshColumn> Cell = Columns.subspan(FirstColumn);
    std::uint64_t IntervalTotal = 0;
    for (const FKorvathMeshColumn& Column : Cell)
    {
        IntervalTotal += Column.Intervals.size();
    }
    // One column under an empty key passes with up to 2724 intervals: 128 + 32 + 65376 = 65536. A
    // refusal here doesn't count in FailedInserts.
    if (128 + 8 * Key.size() + 32 * Cell.size() + 24 * IntervalTotal > MaximumEntryBytes)
    {
        return false;
    }
    // Check every interval's triangle before anything is written: a missing one aborts the store.
    for (const FKorvathMeshColumn& Column : Cell)
    {
        for (const FKorvathColumnInterval& Interval : Column.Intervals)
        {
            if (std::find(CellTriangles.begin(), CellTriangles.end(), Interval.InputTriangle) == CellTriangles.end())
            {
                return false;
            }
        }
    }
    // From here on the entry is linked in, so no later step may abandon it half filled.
    unsigned char* Payload = AddEntry(Cache, Key, Cell.size(), IntervalTotal, false);
    if (Payload == nullptr)
    {
        return false;
    }
    unsigned char* IntervalPayload = Payload + Cell.size() * sizeof(FKorvathCachedCellColumn);
    std::int32_t Written = 0;
    for (const FKorvathMeshColumn& Column : Cell)
    {
        FKorvathCachedCellColumn Packed;
        Packed.X = Column.X;
        Packed.Y = Column.Y;
        Packed.Weight = Column.Weight;
        // Index of the column's first interval in the entry's shared run: columns with 2 and 1
        // intervals get 0 and 2.
        Packed.FirstInterval = Written;
        Packed.IntervalCount = static_cast<std::int32_t>(Column.Intervals.size());
        std::memcpy(Payload, &Packed, sizeof(Packed));
        Payload += sizeof(Packed);
        for (const FKorvathColumnInterval& Interval : Column.Intervals)
        {
            FKorvathCachedColumnInterval Stored;
            Stored.Bottom = Interval.Bottom;
            Stored.Top = Interval.Top;
            // The check above guarantees a match; for a repeated triangle the first position is
            // taken.
            Stored.CellTriangle = static_cast<std::int32_t>(
                std::find(CellTriangles.begin(), CellTriangles.end(), Interval.InputTriangle) - CellTriangles.begin());
            Stored.bRestsOnGround = Interval.bRestsOnGround ? 1 : 0;
            std::memcpy(IntervalPayload, &Stored, sizeof(Stored));
            IntervalPayload += sizeof(Stored);
            ++Written;
        }
    }
    return true;
}
