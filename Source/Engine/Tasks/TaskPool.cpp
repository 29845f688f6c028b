#include "Engine/Tasks/TaskPool.h"

#include "Engine/Tasks/ParallelFor.h"

#include <algorithm>
#include <climits>
#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace
{
// How much processor time an idle worker spends polling for the next loop before it sleeps. Long enough to bridge
// the gap between the loops of one physics step, short enough that idle workers give their cores back within a
// frame. Counted in the worker's own processor time, so that a poller that the system preempts on a busy machine
// keeps its place instead of giving it up and making the owner wake another worker.
constexpr std::int64_t WorkerSpinNanoseconds = 200'000;
// Polls between two reads of that processor time (a power of two). The read is a system call that can cost as much
// as a few hundred polls, and a loop opened while a poller is inside it waits for the call to return.
constexpr std::uint32_t PollsPerClockRead = 1024;

std::int64_t ThreadCpuNanoseconds()
{
    timespec Now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &Now);
    return static_cast<std::int64_t>(Now.tv_sec) * 1'000'000'000 + Now.tv_nsec;
}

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
        Workers.emplace_back([this] { WorkerLoop(); });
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
    Claimed.store(0, std::memory_order_relaxed);
    LoopHelpers.store(0, std::memory_order_relaxed);

    // Opening the loop publishes the fields above to every worker that sees the odd generation.
    const std::uint32_t Open = Generation.fetch_add(1) + 1;
    // Sleeping workers are woken only as many as the loop can use beyond those that helped with the last one and
    // still poll. A poller that gives up at this moment finds the generation changed when it waits, so it joins.
    const std::int32_t Missing = HelperCount.load(std::memory_order_relaxed) - Pollers.load();
    std::int32_t WakeRequest = 0;
    if (Missing > 0 && Sleepers.load() > 0)
    {
        WakeRequest = Missing;
        FutexWake(Generation, Missing);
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
    // Every helper counted itself before it left, and no worker joins a closed loop.
    const std::int32_t Helped = LoopHelpers.load(std::memory_order_relaxed);
    RecordLoops.store(RecordLoops.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    RecordHelpers.store(RecordHelpers.load(std::memory_order_relaxed) + static_cast<std::uint64_t>(Helped),
                        std::memory_order_relaxed);
    RecordWakeRequests.store(RecordWakeRequests.load(std::memory_order_relaxed) +
                                 static_cast<std::uint64_t>(WakeRequest),
                             std::memory_order_relaxed);
    RecordMostHelpers.store(std::max(RecordMostHelpers.load(std::memory_order_relaxed), Helped),
                            std::memory_order_relaxed);
    RecordMostWakeRequests.store(std::max(RecordMostWakeRequests.load(std::memory_order_relaxed), WakeRequest),
                                 std::memory_order_relaxed);
    bBusy.store(false, std::memory_order_release);
}

FTaskPoolRecord FTaskPool::GetRecord() const
{
    FTaskPoolRecord Record;
    Record.Loops = RecordLoops.load(std::memory_order_relaxed);
    Record.Helpers = RecordHelpers.load(std::memory_order_relaxed);
    Record.WakeRequests = RecordWakeRequests.load(std::memory_order_relaxed);
    Record.MostHelpers = RecordMostHelpers.load(std::memory_order_relaxed);
    Record.MostWakeRequests = RecordMostWakeRequests.load(std::memory_order_relaxed);
    return Record;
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

void FTaskPool::WorkerLoop()
{
    std::uint32_t Seen = Generation.load();
    // Only a worker that took a helper's place in the last loop polls for the next one; the others sleep until the
    // owner wakes them, so that idle workers never crowd the cores on which the owner and its helpers run.
    bool bPoll = false;
    for (;;)
    {
        // Checked before every wait as well, because a worker that starts late may first read the generation
        // that the stop request set.
        if (bStopping.load())
        {
            return;
        }
        std::uint32_t Current = Generation.load(std::memory_order_acquire);
        if (Current == Seen && bPoll)
        {
            const std::int64_t SpinUntil = ThreadCpuNanoseconds() + WorkerSpinNanoseconds;
            std::uint32_t Spins = 0;
            while ((Current = Generation.load(std::memory_order_acquire)) == Seen)
            {
                CpuRelax();
                if ((++Spins & (PollsPerClockRead - 1)) == 0 && ThreadCpuNanoseconds() >= SpinUntil)
                {
                    bPoll = false;
                    Pollers.fetch_sub(1);
                    break;
                }
            }
        }
        if (Current == Seen)
        {
            Sleepers.fetch_add(1);
            // The kernel compares the word before sleeping: an owner that opened a loop before seeing the sleeper
            // count has already changed the generation, so the wait returns at once.
            FutexWait(Generation, Seen);
            Sleepers.fetch_sub(1);
            // A worker woken for a loop polls afterwards even when the loop ended before it arrived, so that the
            // next loop finds it ready instead of waking another sleeper.
            const std::uint32_t Passed = Generation.load() - Seen;
            if (!bPoll && (Passed >= 2 || (Passed == 1 && (Seen & 1u) == 0)))
            {
                bPoll = true;
                Pollers.fetch_add(1);
            }
            continue;
        }
        Seen = Current;
        if ((Current & 1u) == 0 || bStopping.load())
        {
            continue;
        }
        // Only as many workers as the loop has runs of indices beyond the owner's join take part, so a small loop
        // is not fought over by the whole pool.
        const bool bHelper =
            Claimed.fetch_add(1, std::memory_order_relaxed) < HelperCount.load(std::memory_order_relaxed);
        if (bHelper != bPoll)
        {
            bPoll = bHelper;
            Pollers.fetch_add(bHelper ? 1 : -1);
        }
        // A helper that arrives after every index is taken stays out, so the owner does not wait for it.
        if (!bHelper || NextIndex.load(std::memory_order_relaxed) >= LoopNum.load(std::memory_order_relaxed))
        {
            continue;
        }
        Active.fetch_add(1);
        if (Generation.load() == Current)
        {
            LoopHelpers.fetch_add(1, std::memory_order_relaxed);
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
