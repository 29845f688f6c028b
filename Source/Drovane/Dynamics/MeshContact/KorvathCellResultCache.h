// The per-region cache of mesh-contact cell columns: one fixed block managed as a buddy allocator, a chained
// hash table keyed by word strings and least-recently-used eviction in small bounded steps.
#pragma once

#include "Drovane/Dynamics/MeshContact/KorvathCachedCellColumn.h"
#include "Drovane/Dynamics/MeshContact/KorvathCachedColumnInterval.h"
#include "Drovane/Dynamics/MeshContact/KorvathCellCacheProbe.h"
#include "Drovane/Dynamics/MeshContact/KorvathMeshColumn.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

// Used by one thread at a time (the wheel's region context). No allocation after InitCellResultCache.
struct FKorvathCellResultCache
{
    static constexpr int SmallestClass = 8; // blocks of 256 bytes and up
    static constexpr int ClassCount = 27;   // free lists for classes 0..26
    static constexpr std::uint64_t RecordBytes = 440;
    static constexpr std::uint64_t CellTag = 0x43454c4c00000002; // "CELL", version 2: stamped solver keys

    // Bucket heads (int32, -1 = empty), then the class map (a byte per 256-byte unit: class + 1 where a free
    // block starts, else 0), then the 16-byte aligned arena.
    std::unique_ptr<unsigned char[]> Block;
    std::size_t ClassMapOffset = 0;
    std::size_t ArenaOffset = 0;
    std::uint64_t ArenaSize = 0; // bytes, a power of two
    std::uint64_t BucketCount = 0;
    std::uint64_t BucketMask = 0;
    int TopClass = 0; // log2 of ArenaSize
    std::int32_t FreeHeads[ClassCount];
    std::int32_t LruHead = -1; // most recently used entry (arena offset), -1 = none
    std::int32_t LruTail = -1;
    bool bEnabled = false;
    bool bEvictionRequested = false;
    int WantedClass = 0;
    std::uint64_t AccountedBytes = 0; // the block plus the record

    std::uint64_t Hits = 0;
    std::uint64_t Misses = 0;
    std::uint64_t Inserts = 0;
    std::uint64_t FailedInserts = 0;
    std::uint64_t Evictions = 0;
    std::uint64_t TaggedLookups = 0; // keys starting with CellTag
    std::uint64_t OtherLookups = 0;
    std::uint64_t FlaggedHits = 0;
    std::uint64_t UnflaggedHits = 0;
    std::uint64_t FlaggedMisses = 0;
    std::uint64_t UnflaggedMisses = 0;
    std::uint64_t FlaggedInserts = 0;
    std::uint64_t UnflaggedInserts = 0;
    std::uint64_t LiveEntries = 0;
    std::uint64_t BytesInUse = 0;
    std::uint64_t PeakBytesInUse = 0;
    std::uint64_t UpkeepEvictedBytes = 0;   // in the current upkeep call
    std::uint64_t UpkeepEvictedEntries = 0; // in the current upkeep call
    std::uint64_t PeakUpkeepEvictedBytes = 0;
    std::uint64_t PeakUpkeepEvictedEntries = 0;

    FKorvathCellResultCache();
    FKorvathCellResultCache(const FKorvathCellResultCache&) = delete;
    FKorvathCellResultCache& operator=(const FKorvathCellResultCache&) = delete;
};

// Sizes the arena to the largest power of two that fits BudgetBytes with its tables and allocates it; a budget
// of 440 bytes or less, or a failed allocation, leaves the cache disabled (every probe misses).
void InitCellResultCache(FKorvathCellResultCache& Cache, std::uint64_t BudgetBytes);

// Looks the key up; a hit becomes the most recently used entry. bFlag only splits the statistics.
FKorvathCellCacheProbe ProbeCellResultCache(FKorvathCellResultCache& Cache, std::span<const std::uint64_t> Key,
                                            bool bFlag);

// Stores a copy of the items under the key; false when the cache is disabled, the entry exceeds 64 KiB or the
// arena, or no block is free (then the next upkeep evicts).
bool InsertCellResult(FKorvathCellResultCache& Cache, std::span<const std::uint64_t> Key,
                      std::span<const FKorvathCachedCellColumn> Columns,
                      std::span<const FKorvathCachedColumnInterval> Intervals, bool bFlag);

// Once per solver call, before any lookup: evicts least recently used entries after a failed insert, at most
// 8 entries and 64 KiB per call.
void CellResultCacheUpkeep(FKorvathCellResultCache& Cache);

// Packs a cell's columns (from FirstColumn to the end of Columns) and inserts them under Key with the flag
// off. CellTriangles lists the input-triangle position of each of the cell's triangles; an interval whose
// triangle is not in it aborts the store. False when nothing was stored.
bool StoreCellColumns(FKorvathCellResultCache& Cache, std::span<const FKorvathMeshColumn> Columns,
                      std::size_t FirstColumn, std::span<const std::uint64_t> Key,
                      std::span<const std::uint64_t> CellTriangles);
