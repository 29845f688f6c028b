/*
 * Keeps a wheel's two course regions current for a requested cell range and moves earlier ones in
 * and out of byte-limited histories. Both refreshes try the region in hand, then the history, and
 * only then bind a new one, after stashing the old one if it fits. Rebinding comes first when the
 * surface or its index changes, since it empties the histories. The crease refresh is best run
 * before the other, which offers the crease region's triangles as a source for its own. Stashing
 * works by swapping, so a region keeps its cache, pairs and flags with it.
 */
#include "Drovane/Dynamics/RegionContact/KorvathRegionContactContext.h"

#include "Drovane/Course/KorvathCourseSurface.h"
#include "Drovane/Dynamics/MeshContact/KorvathCellResultCache.h"

#include <utility>

namespace
{
// Accounted sizes (bytes) of the cached records, fixed so that budgets do not depend on the build.
constexpr std::uint64_t TriangleBytes = 280;
constexpr std::uint64_t CandidateBytes = 32;
constexpr std::uint64_t PairBytes = 16;
constexpr std::uint64_t CreaseEntryOverhead = 912;
constexpr std::uint64_t RegionEntryOverhead = 136;

std::uint64_t RegionBytes(const FKorvathContactRegion& Region)
{
    // Capacity is counted instead of size because emptied regions are recycled for their storage,
    // which stays reserved whatever they hold.
    return Region.Triangles.capacity() * TriangleBytes + Region.Candidates.capacity() * CandidateBytes;
}

std::uint64_t CreaseBytes(const FKorvathCreaseRegion& Crease)
{
    // Cache is dereferenced unchecked, so a crease region must own one before it is measured.
    return RegionBytes(Crease.Region) + Crease.CreasePairs.capacity() * PairBytes +
           MeshContactCacheBytes(*Crease.Cache) + CreaseEntryOverhead;
}

std::uint64_t BoundBytes(const FKorvathContactRegion& Region)
{
    // Room for 100 triangles and 200 candidates costs 100 * 280 + 200 * 32 + 136 = 34536 bytes.
    return RegionBytes(Region) + RegionEntryOverhead;
}

void ClearCreaseFlags(FKorvathCreaseRegion& Crease)
{
    // These flags describe the pairs and edge index of one set of triangles, so they must fall
    // whenever the region is bound anew. A region taken from the history keeps its own.
    Crease.bPairsPresent = false;
    Crease.bEdgeIndexValidated = false;
    Crease.bEdgeIndexFailed = false;
}

void ClearCreaseTest(FKorvathCreaseRegion& Crease)
{
    Crease.LastTestRange = FKorvathMeshCellRange();
    Crease.bLastTestValid = false;
    Crease.bLastTestAnswer = false;
}

void ResetCrease(FKorvathCreaseRegion& Crease)
{
    ResetContactRegion(Crease.Region);
    // Rebinding resets the cache itself, whereas an evicted entry merely has its prepared sets
    // disabled.
    Crease.Cache->Reset();
    Crease.CreasePairs.clear();
    ClearCreaseFlags(Crease);
    ClearCreaseTest(Crease);
}

// Leaves the cache and the records of its history without a set that can serve a call (a cell size of 0 matches
// none), keeping all their storage for the rebuilds of the next region: freeing it only to allocate it again at
// once cost more than the rebuild's own copying.
void DropPreparedSets(FKorvathMeshContactCache& Cache)
{
    Cache.CellSize = 0.0;
    for (const std::shared_ptr<FKorvathMeshContactCache>& Earlier : Cache.History)
    {
        Earlier->CellSize = 0.0;
    }
}

// The evicted entry's region and pairs emptied, its cache's sets dropped, its storage kept.
void EmptyEvictedCrease(FKorvathCreaseRegion& Crease)
{
    ResetContactRegion(Crease.Region);
    DropPreparedSets(*Crease.Cache);
    Crease.CreasePairs.clear();
    ClearCreaseFlags(Crease);
    ClearCreaseTest(Crease);
}

} // namespace

FKorvathRegionContactContext::FKorvathRegionContactContext()
{
    BoundCache.Reset();
    Crease.Cache->Reset();
}

void RebindRegionContext(FKorvathRegionContactContext& Context, const FKorvathCourseSurface* Surface)
{
    // The index object is compared as well as the surface, so a surface that has been given a new
    // index is bound again even though its own address is unchanged.
    const FKorvathCourseTriangleIndex* Data = Surface != nullptr ? Surface->TriangleIndex.get() : nullptr;
    if (Surface == Context.World && Data == Context.WorldData)
    {
        return;
    }
    // The first binding, and one that follows a null surface, is not counted as a rebind.
    if (Context.World != nullptr)
    {
        ++Context.Rebinds;
    }
    Context.CreaseHistory.clear();
    Context.RegionHistory.clear();
    // The totals must fall to zero together with the lists: they are unsigned, and later removals
    // subtract from them.
    Context.CreaseHistoryBytes = 0;
    Context.RegionHistoryBytes = 0;
    ResetContactRegion(Context.BoundRegion);
    Context.BoundCache.Reset();
    ResetCrease(Context.Crease);
    Context.CellCache.reset();
    Context.World = Surface;
    Context.WorldData = Data;
    // Sharing ownership keeps the bound index's address from being reused, so the pointer
    // comparison above cannot take a new index for the old one.
    Context.WorldDataRef = Surface != nullptr ? Surface->TriangleIndex : nullptr;
    ForgetIndexedTriangles(Context.MeshIndex);
    // Kept triangles are reused only while their owner equals ReuseOwner, so the old ones are
    // forgotten before the new owner is named.
    Context.MeshIndex.ReuseOwner = Context.WorldDataRef;
}

void EnsureCellResultCache(FKorvathRegionContactContext& Context)
{
    if (!Context.CellCache)
    {
        Context.CellCache = std::make_shared<FKorvathCellResultCache>();
        InitCellResultCache(*Context.CellCache, FKorvathRegionContactContext::CellCacheBudget);
    }
    // Assigned on each call and not just at creation, because a refresh may have swapped in a
    // crease region whose cache was never given the shared one.
    Context.BoundCache.CellCache = Context.CellCache;
    Context.Crease.Cache->CellCache = Context.CellCache;
}

bool RefreshRegionCache(FKorvathRegionContactContext& Context, const FKorvathCourseSurface* Surface,
                        const FKorvathMeshCellRange& Range)
{
    constexpr std::uint64_t Budget = FKorvathRegionContactContext::CreaseHistoryBudget;
    FKorvathCreaseRegion& Current = Context.Crease;
    if (RegionMatches(Current.Region, Surface, Range))
    {
        return false;
    }
    auto& History = Context.CreaseHistory;
    for (std::size_t I = 0; I < History.size(); ++I)
    {
        if (!RegionMatches(History[I]->Crease.Region, Surface, Range))
        {
            continue;
        }
        std::unique_ptr<FKorvathCreaseRegionEntry> Entry = std::move(History[I]);
        History.erase(History.begin() + static_cast<std::ptrdiff_t>(I));
        // Measured before the swap, while Current is still the outgoing region; its cache may have
        // grown since it was last in the history.
        const std::uint64_t Displaced = Current.Region.bValid ? CreaseBytes(Current) : 0;
        std::swap(Entry->Crease, Current);
        // Bytes is the cost recorded at stashing, so this takes off exactly what was added, even
        // if a new measurement would differ.
        Context.CreaseHistoryBytes -= Entry->Bytes;
        // After the swap Entry holds the displaced region. With 10 MiB left in the history, a
        // displaced 6 MiB fits the 16 MiB budget exactly, while 7 MiB is dropped and counted both
        // as an eviction and as a rejection.
        if (Entry->Crease.Region.bValid && Context.CreaseHistoryBytes + Displaced > Budget)
        {
            ++Context.Evictions;
            ++Context.Rejections;
        }
        else if (Entry->Crease.Region.bValid)
        {
            Entry->Bytes = Displaced;
            Context.CreaseHistoryBytes += Displaced;
            History.insert(History.begin(), std::move(Entry));
        }
        ++Context.CreaseHistoryHits;
        return false;
    }
    if (Current.Region.bValid)
    {
        const std::uint64_t Cost = CreaseBytes(Current);
        // At most one victim, the least recently used entry, is given up per call. The check for
        // an empty history guards the back() below.
        const bool bNeedsVictim = !History.empty() && (History.size() >= FKorvathRegionContactContext::HistoryEntries ||
                                                       Context.CreaseHistoryBytes + Cost > Budget);
        const std::uint64_t VictimBytes = bNeedsVictim ? History.back()->Bytes : 0;
        // If one victim does not free enough, the current region is rejected and the history stays
        // whole. With 15 MiB held and a cost of 5 MiB, a 4 MiB victim leaves exactly 16 and is
        // accepted, while a 2 MiB victim leaves 18 and is not.
        if (Cost > Budget || Context.CreaseHistoryBytes + Cost - VictimBytes > Budget)
        {
            ++Context.Rejections;
        }
        else
        {
            std::unique_ptr<FKorvathCreaseRegionEntry> Entry;
            if (bNeedsVictim)
            {
                Entry = std::move(History.back());
                History.pop_back();
                Context.CreaseHistoryBytes -= VictimBytes;
                ++Context.Evictions;
                EmptyEvictedCrease(Entry->Crease);
            }
            else
            {
                Entry = std::make_unique<FKorvathCreaseRegionEntry>();
                Entry->Crease.Cache->Reset();
            }
            // The history takes the old region, and Current takes the emptied victim or the fresh
            // entry, whose storage the binding below can fill.
            std::swap(Entry->Crease, Current);
            Entry->Bytes = Cost;
            Context.CreaseHistoryBytes += Cost;
            History.insert(History.begin(), std::move(Entry));
        }
    }
    // A rejected region is still in Current here, so its prepared sets must be disabled before
    // other triangles are bound.
    DropPreparedSets(*Current.Cache);
    // A footprint that leaves a tile column behind asks for a range the region just stashed holds: its triangles
    // are then taken from there instead of querying the course again.
    BindRegion(Current.Region, Surface, Range, History.empty() ? nullptr : &History.front()->Crease.Region);
    ClearCreaseFlags(Current);
    // The remembered answer was for the triangles of the region just replaced.
    ClearCreaseTest(Current);
    return true;
}

void RefreshBoundRegion(FKorvathRegionContactContext& Context, const FKorvathCourseSurface* Surface,
                        const FKorvathMeshCellRange& Range)
{
    constexpr std::uint64_t Budget = FKorvathRegionContactContext::RegionHistoryBudget;
    FKorvathContactRegion& Current = Context.BoundRegion;
    if (RegionMatches(Current, Surface, Range))
    {
        return;
    }
    auto& History = Context.RegionHistory;
    for (std::size_t I = 0; I < History.size(); ++I)
    {
        if (!RegionMatches(*History[I], Surface, Range))
        {
            continue;
        }
        std::unique_ptr<FKorvathContactRegion> Entry = std::move(History[I]);
        History.erase(History.begin() + static_cast<std::ptrdiff_t>(I));
        const std::uint64_t Displaced = Current.bValid ? BoundBytes(Current) : 0;
        // These entries store no cost, so it is measured again. This has to precede the swap,
        // while Entry still holds the region whose bytes were added.
        Context.RegionHistoryBytes -= BoundBytes(*Entry);
        std::swap(*Entry, Current);
        if (Entry->bValid && Context.RegionHistoryBytes + Displaced > Budget)
        {
            ++Context.Evictions;
            ++Context.Rejections;
        }
        else if (Entry->bValid)
        {
            Context.RegionHistoryBytes += Displaced;
            History.insert(History.begin(), std::move(Entry));
        }
        ++Context.RegionHistoryHits;
        return;
    }
    // A footprint crossing into the next cell often finds no triangle more or less than before: the region then
    // serves the new range as it is, and the old range is not kept.
    if (RetargetRegion(Current, Surface, Range, Context.Crease.Region))
    {
        // The history and its byte total are untouched on this path.
        ++Context.RegionRetargets;
        return;
    }
    // A region not yet bound, as on the first call, has nothing worth stashing.
    if (Current.bValid)
    {
        const std::uint64_t Cost = BoundBytes(Current);
        const bool bNeedsVictim = !History.empty() && (History.size() >= FKorvathRegionContactContext::HistoryEntries ||
                                                       Context.RegionHistoryBytes + Cost > Budget);
        const std::uint64_t VictimBytes = bNeedsVictim ? BoundBytes(*History.back()) : 0;
        if (Cost > Budget || Context.RegionHistoryBytes + Cost - VictimBytes > Budget)
        {
            ++Context.Rejections;
        }
        else
        {
            std::unique_ptr<FKorvathContactRegion> Entry;
            if (bNeedsVictim)
            {
                Entry = std::move(History.back());
                History.pop_back();
                // VictimBytes was measured before the entry is reset, so the total drops by what
                // the victim held while in the history.
                Context.RegionHistoryBytes -= VictimBytes;
                ++Context.Evictions;
                ResetContactRegion(*Entry);
            }
            else
            {
                Entry = std::make_unique<FKorvathContactRegion>();
            }
            std::swap(*Entry, Current);
            Context.RegionHistoryBytes += Cost;
            History.insert(History.begin(), std::move(Entry));
        }
    }
    // The crease region's tiles hold the footprint whenever it was brought up to date for this call.
    BindRegion(Current, Surface, Range, &Context.Crease.Region);
}

std::uint64_t MeshContactCacheBytes(const FKorvathMeshContactCache& Cache)
{
    // Room for 100 triangles and 100 mesh triangles alone gives 584 + 28000 + 12000 = 40584 bytes.
    std::uint64_t Bytes = 584 + Cache.Triangles.capacity() * TriangleBytes + Cache.MeshTriangles.capacity() * 120 +
                          Cache.Patches.capacity() * 64 + Cache.Columns.capacity() * 72 + Cache.History.capacity() * 16;
    for (const FKorvathMeshPatch& Patch : Cache.Patches)
    {
        Bytes += Patch.Members.capacity() * 8 + Patch.Boundary.capacity() * 32;
    }
    for (const FKorvathMeshColumn& Column : Cache.Columns)
    {
        Bytes += Column.Intervals.capacity() * 32;
    }
    for (const std::shared_ptr<FKorvathMeshContactCache>& Earlier : Cache.History)
    {
        if (Earlier)
        {
            // Earlier caches are counted with their own histories, so a cache must not be
            // reachable from its own history.
            Bytes += MeshContactCacheBytes(*Earlier);
        }
    }
    return Bytes;
}
