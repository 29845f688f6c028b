// The process's persistent worker threads and the blocking parallel loop that runs on them.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

enum class EParallelForFlags : std::uint32_t
{
    None = 0,
    // Run every index on the calling thread, in order.
    ForceSingleThread = 1,
};

// What the loops opened to a pool's workers asked of them, summed since the pool started. A loop of R runs of
// indices lets at most min(workers, R - 1) workers help and asks the kernel to wake at most that many sleepers,
// whatever the scheduling; the record shows what the pool did within those limits.
struct FTaskPoolRecord
{
    std::uint64_t Loops = 0;           // loops opened to the workers; those run on the caller alone are not counted
    std::uint64_t Helpers = 0;         // workers that ran indices, summed over the loops
    std::uint64_t WakeRequests = 0;    // sleeping workers the loops' owners asked the kernel to wake
    std::int32_t MostHelpers = 0;      // the most workers that ran indices of one loop
    std::int32_t MostWakeRequests = 0; // the most sleepers one loop's owner asked to wake
};

// A fixed set of ordinary threads (so thread_local destructors run when they end) that wait for one parallel loop
// at a time. Between loops a worker that helped with the last one spins for a short while before it sleeps, so
// that a loop following closely on the last one is picked up without a kernel round trip; the others sleep.
class FTaskPool
{
public:
    explicit FTaskPool(std::int32_t NumWorkers);
    ~FTaskPool();
    FTaskPool(const FTaskPool&) = delete;
    FTaskPool& operator=(const FTaskPool&) = delete;

    // The process's pool, started on first use with DefaultWorkerCount() workers.
    static FTaskPool& Get();
    // Logical processors less two (the game and physics threads keep theirs), at least 1 on a machine with two or
    // more logical processors, else 0.
    static std::int32_t DefaultWorkerCount();

    // The single-thread switch: while off, every parallel loop runs on its caller and the worker count reads 0.
    // On by default; the application turns it off for the single-thread switches of the command line.
    static void SetThreadingEnabled(bool bEnabled);
    static bool IsThreadingEnabled();
    // Workers of the process's pool available to parallel loops; 0 while threading is off.
    static std::int32_t GetNumWorkerThreads();

    std::int32_t GetNumWorkers() const { return static_cast<std::int32_t>(Workers.size()); }

    // The record so far; complete up to the last loop that returned before this call.
    FTaskPoolRecord GetRecord() const;

    // Calls Body(Context, Index) exactly once for every Index in [0, Num) and returns when all calls have
    // finished; their writes are visible to the caller afterwards. Indices are handed out in runs of MinBatchSize
    // (at least 1). The caller runs indices too. While another loop occupies the pool (another thread's, or the
    // caller's own when it calls from inside a body) the loop runs on the caller alone.
    void Run(std::int32_t Num, std::int32_t MinBatchSize, void (*Body)(void*, std::int32_t), void* Context,
             EParallelForFlags Flags = EParallelForFlags::None);

private:
    void WorkerLoop();
    // Takes runs of indices of the open loop until none is left.
    void RunIndices();

    // Odd while a loop is open for workers, even while none is; bumped by the loop's owner only.
    alignas(64) std::atomic<std::uint32_t> Generation{0};
    // Workers that are inside the open loop (or about to find it closed); the owner waits for zero after closing.
    alignas(64) std::atomic<std::int32_t> Active{0};
    // The next index to hand out.
    alignas(64) std::atomic<std::int32_t> NextIndex{0};
    // Workers asleep on Generation, and the helpers of the last loop that poll it, so the owner knows how many to
    // wake.
    alignas(64) std::atomic<std::int32_t> Sleepers{0};
    std::atomic<std::int32_t> Pollers{0};
    // Helper places taken in the open loop; a worker that finds none left stays out.
    std::atomic<std::int32_t> Claimed{0};
    // Workers that have run indices of the open loop; read by its owner once none is active any more.
    std::atomic<std::int32_t> LoopHelpers{0};
    // Held by the thread that owns the pool's single loop slot.
    alignas(64) std::atomic<bool> bBusy{false};
    std::atomic<bool> bStopping{false};

    // The open loop; written by its owner while Generation is even and no worker is active, read by workers once
    // Generation has turned odd.
    void (*LoopBody)(void*, std::int32_t) = nullptr;
    void* LoopContext = nullptr;
    // Atomic because a late worker reads them, as hints only, before it has joined the loop.
    std::atomic<std::int32_t> LoopNum{0};
    std::atomic<std::int32_t> HelperCount{0}; // workers that may help with the open loop
    std::int32_t LoopBatch = 1;

    // Written by the owner of the loop slot after its loop has closed; atomic so that any thread may read them.
    alignas(64) std::atomic<std::uint64_t> RecordLoops{0};
    std::atomic<std::uint64_t> RecordHelpers{0};
    std::atomic<std::uint64_t> RecordWakeRequests{0};
    std::atomic<std::int32_t> RecordMostHelpers{0};
    std::atomic<std::int32_t> RecordMostWakeRequests{0};

    std::vector<std::thread> Workers;
};
