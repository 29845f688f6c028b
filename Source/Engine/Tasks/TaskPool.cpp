#include "Engine/Tasks/TaskPool.h"

#include "Engine/Tasks/ParallelFor.h"

#include <algorithm>
#include <chrono>

#include <climits>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace
{
// How long an idle worker keeps polling for the next loop before it sleeps. Long enough to bridge the gap between
// the loops of one physics step, short enough that idle workers give their cores back within a frame.
constexpr std::chrono::microseconds WorkerSpinTime{200};

std::atomic<bool> GThreadingEnabled{true};

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

// The kernel's wait on a 32-bit word, used directly: sleeps while Word still holds Expected.
void FutexWait(std::atomic<std::uint32_t>& Word, std::uint32_t Expected)
{
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&Word), FUTEX_WAIT_PRIVATE, Expected, nullptr, nullptr, 0);
}

void FutexWake(std::atomic<std::uint32_t>& Word, int Count)
{
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&Word), FUTEX_WAKE_PRIVATE, Count, nullptr, nullptr, 0);
}

void RunInline(std::int32_t Num, void (*Body)(void*, std::int32_t), void* Context)
{
    for (std::int32_t Index = 0; Index < Num; ++Index)
    {
        Body(Context, Index);
    }
}
} // namespace

FTaskPool::FTaskPool(std::int32_t NumWorkers)
{
    const std::int32_t Count = std::max<std::int32_t>(0, NumWorkers);
    Workers.reserve(static_cast<std::size_t>(Count));
    for (std::int32_t Index = 0; Index < Count; ++Index)
    {
        Workers.emplace_back([this, Index] { WorkerLoop(Index); });
    }
}

FTaskPool::~FTaskPool()
{
    bStopping.store(true);
    Generation.fetch_add(2);
    FutexWake(Generation, INT_MAX);
    for (std::thread& Worker : Workers)
    {
        Worker.join();
    }
}

FTaskPool& FTaskPool::Get()
{
    static FTaskPool Pool(DefaultWorkerCount());
    return Pool;
}

std::int32_t FTaskPool::DefaultWorkerCount()
{
    const std::int32_t Logical =
        std::max<std::int32_t>(1, static_cast<std::int32_t>(std::thread::hardware_concurrency()));
    return Logical >= 2 ? std::max<std::int32_t>(1, Logical - 2) : 0;
}

void FTaskPool::SetThreadingEnabled(bool bEnabled)
{
    GThreadingEnabled.store(bEnabled);
}

bool FTaskPool::IsThreadingEnabled()
{
    return GThreadingEnabled.load();
}

std::int32_t FTaskPool::GetNumWorkerThreads()
{
    return IsThreadingEnabled() ? Get().GetNumWorkers() : 0;
}

void FTaskPool::Run(std::int32_t Num, std::int32_t MinBatchSize, void (*Body)(void*, std::int32_t), void* Context,
                    EParallelForFlags Flags)
{
    if (Num <= 0)
    {
        return;
    }
    bool bExpected = false;
    if (Num == 1 || Workers.empty() || Flags == EParallelForFlags::ForceSingleThread ||
        !bBusy.compare_exchange_strong(bExpected, true, std::memory_order_acquire))
    {
        RunInline(Num, Body, Context);
        return;
    }

    LoopBody = Body;
    LoopContext = Context;
    LoopNum.store(Num, std::memory_order_relaxed);
    LoopBatch = std::max<std::int32_t>(1, MinBatchSize);
    const std::int32_t Runs = (Num + LoopBatch - 1) / LoopBatch;
    HelperCount.store(std::min<std::int32_t>(GetNumWorkers(), Runs - 1), std::memory_order_relaxed);
    NextIndex.store(0, std::memory_order_relaxed);

    // Opening the loop publishes the fields above to every worker that sees the odd generation.
    const std::uint32_t Open = Generation.fetch_add(1) + 1;
    // Sleeping workers are woken only as many as the loop can use.
    if (Sleepers.load() > 0)
    {
        FutexWake(Generation, HelperCount.load(std::memory_order_relaxed));
    }

    RunIndices();

    // Closing first means a worker that arrives from now on sees the change and leaves without touching the
    // fields; the ones already inside are waited for, and their release on Active makes their writes visible here.
    Generation.store(Open + 1);
    std::uint32_t Spins = 0;
    while (Active.load() != 0)
    {
        if (++Spins < 4096)
        {
            CpuRelax();
        }
        else
        {
            std::this_thread::yield();
        }
    }
    bBusy.store(false, std::memory_order_release);
}

void FTaskPool::RunIndices()
{
    for (;;)
    {
        const std::int32_t First = NextIndex.fetch_add(LoopBatch, std::memory_order_relaxed);
        const std::int32_t Num = LoopNum.load(std::memory_order_relaxed);
        if (First >= Num)
        {
            return;
        }
        const std::int32_t Last = std::min(Num, First + LoopBatch);
        for (std::int32_t Index = First; Index < Last; ++Index)
        {
            LoopBody(LoopContext, Index);
        }
    }
}

void FTaskPool::WorkerLoop(std::int32_t WorkerIndex)
{
    std::uint32_t Seen = Generation.load();
    bool bWoken = false;
    for (;;)
    {
        // Checked before every wait as well, because a worker that starts late may first read the generation
        // that the stop request set.
        if (bStopping.load())
        {
            return;
        }
        std::uint32_t Current = Generation.load(std::memory_order_acquire);
        if (Current == Seen)
        {
            const auto SpinUntil = std::chrono::steady_clock::now() + WorkerSpinTime;
            std::uint32_t Spins = 0;
            while ((Current = Generation.load(std::memory_order_acquire)) == Seen)
            {
                CpuRelax();
                if ((++Spins & 63) == 0 && std::chrono::steady_clock::now() >= SpinUntil)
                {
                    Sleepers.fetch_add(1);
                    // The kernel compares the word before sleeping: an owner that opened a loop before seeing the
                    // sleeper count has already changed the generation, so the wait returns at once.
                    FutexWait(Generation, Seen);
                    Sleepers.fetch_sub(1);
                    bWoken = true;
                    Spins = 0;
                }
            }
        }
        Seen = Current;
        const bool bWasWoken = bWoken;
        bWoken = false;
        if ((Current & 1u) == 0 || bStopping.load())
        {
            continue;
        }
        // Of the spinning workers only as many as the loop has runs of indices beyond the owner's join take part,
        // so a small loop is not fought over by the whole pool; the owner wakes sleepers in that number, and any
        // worker it woke takes part. A worker that arrives after every index is taken stays out, so the owner does
        // not wait for it.
        if ((WorkerIndex >= HelperCount.load(std::memory_order_relaxed) && !bWasWoken) ||
            NextIndex.load(std::memory_order_relaxed) >= LoopNum.load(std::memory_order_relaxed))
        {
            continue;
        }
        Active.fetch_add(1);
        if (Generation.load() == Current)
        {
            RunIndices();
        }
        Active.fetch_sub(1, std::memory_order_release);
    }
}

namespace TasksPrivate
{
void RunParallelFor(std::int32_t Num, std::int32_t MinBatchSize, void (*Body)(void*, std::int32_t), void* Context,
                    EParallelForFlags Flags)
{
    if (Num <= 0)
    {
        return;
    }
    if (Num == 1 || Flags == EParallelForFlags::ForceSingleThread || !FTaskPool::IsThreadingEnabled())
    {
        RunInline(Num, Body, Context);
        return;
    }
    FTaskPool::Get().Run(Num, MinBatchSize, Body, Context, Flags);
}
} // namespace TasksPrivate
