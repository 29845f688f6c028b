/*
 * Keeps one shared queue of precache requests. Submit appends a request under a fresh id,
 * CompletePending empties the queue in one go, and a request counts as complete once its id is no
 * longer found there.
 */
#include "Engine/Scene/PipelineStatePrecache.h"

#include <algorithm>
#include <utility>

namespace
{
struct FPendingRequest
{
    std::uint64_t Id = 0;
    std::vector<FPSOPrecacheEntry> Entries;
};

struct FQueue
{
    std::vector<FPendingRequest> Pending;
    std::uint64_t NextId = 1;
};

FQueue& GetQueue()
{
    static FQueue Queue;
    return Queue;
}
} // namespace

std::uint64_t FPipelineStatePrecache::Submit(std::vector<FPSOPrecacheEntry> Entries)
{
    FQueue& Queue = GetQueue();
    const std::uint64_t Id = Queue.NextId++;
    // An empty list uses up an id but is never queued, so IsComplete is true for it at once.
    if (!Entries.empty())
    {
        Queue.Pending.push_back({Id, std::move(Entries)});
    }
    return Id;
}

bool FPipelineStatePrecache::IsComplete(std::uint64_t RequestId)
{
    const std::vector<FPendingRequest>& Pending = GetQueue().Pending;
    return std::none_of(Pending.begin(), Pending.end(),
                        [RequestId](const FPendingRequest& Request) { return Request.Id == RequestId; });
}

void FPipelineStatePrecache::CompletePending()
{
    // NextId is left alone, so ids from before the clear are not handed out again.
    GetQueue().Pending.clear();
}

std::size_t FPipelineStatePrecache::GetPendingCount()
{
    return GetQueue().Pending.size();
}

std::vector<FPSOPrecacheEntry> FPipelineStatePrecache::GetPendingEntries()
{
    std::vector<FPSOPrecacheEntry> Entries;
    for (const FPendingRequest& Request : GetQueue().Pending)
    {
        Entries.insert(Entries.end(), Request.Entries.begin(), Request.Entries.end());
    }
    return Entries;
}
