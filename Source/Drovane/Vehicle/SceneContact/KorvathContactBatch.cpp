/*
 * Runs one job for each of four wheels, through ParallelFor when the caller wins a process-wide
 * flag and in wheel order on the calling thread when it does not. The winner gives the flag back
 * once its jobs have returned. Counted batches also update relaxed atomic counters shared by the
 * whole process, which are read back one by one for the JSON diagnostics. A separate predicate
 * tells a caller beforehand whether parallel wheels are allowed; the batch itself does not consult
 * it.
 */
#include "Drovane/Vehicle/SceneContact/KorvathContactBatch.h"

#include "Engine/Tasks/ParallelFor.h"

#include <atomic>

namespace
{
std::atomic<std::int32_t> BusyFlag{0};
std::atomic<std::uint64_t> BatchesInvoked{0};
std::atomic<std::uint64_t> ParallelDispatches{0};
std::atomic<std::uint64_t> BusySerialBatches{0};
std::atomic<std::uint64_t> JobsCompleted{0};
std::atomic<std::uint64_t> BatchesWithRealOverlap{0};
std::atomic<std::uint32_t> PeakConcurrentJobs{0};

// A batch's counter on a cache line of its own: the jobs of every thread update it while the caller's own stack
// variables are in use beside it.
struct alignas(64) FLoneCounter
{
    std::atomic<std::int32_t> Value{0};
};

// A failed exchange reloads Seen, so the loop retries against the newest value and stops once
// another thread has gone higher. With a peak of 2 and Value 3, a rival store of 4 makes Seen 4
// and ends the loop.
template <typename T> void RaiseTo(std::atomic<T>& Peak, T Value)
{
    T Seen = Peak.load(std::memory_order_relaxed);
    while (Value > Seen && !Peak.compare_exchange_weak(Seen, Value, std::memory_order_relaxed))
    {
    }
}
} // namespace

void RunWheelContactBatch(FKorvathWheelJobFunction Job, void* Record, bool bCounting)
{
    if (bCounting)
    {
        BatchesInvoked.fetch_add(1, std::memory_order_relaxed);
    }
    // The exchange returns the old value: 0 means this caller now owns the flag, 1 means another
    // batch does. The loser must not clear the flag, and it runs serially instead of waiting, so a
    // job that starts a batch of its own cannot deadlock here.
    if (BusyFlag.exchange(1, std::memory_order_acquire) == 1)
    {
        for (std::int32_t Wheel = 0; Wheel < 4; ++Wheel)
        {
            Job(Record, Wheel);
        }
        if (bCounting)
        {
            BusySerialBatches.fetch_add(1, std::memory_order_relaxed);
            JobsCompleted.fetch_add(4, std::memory_order_relaxed);
        }
        return;
    }

    FLoneCounter Active;
    FLoneCounter BatchPeak;
    // The body captures stack variables by reference, which holds because ParallelFor returns only
    // after its bodies have finished.
    ParallelFor(
        "KorvathPureWheelContact", 4, 1,
        [&](std::int32_t Wheel)
        {
            if (bCounting)
            {
                // fetch_add returns the count before this job, so adding 1 includes the job
                // itself: the second of two overlapping jobs sees 1 + 1 = 2.
                const std::int32_t Now = Active.Value.fetch_add(1, std::memory_order_acq_rel) + 1;
                RaiseTo(BatchPeak.Value, Now);
                Job(Record, Wheel);
                Active.Value.fetch_sub(1, std::memory_order_acq_rel);
            }
            else
            {
                Job(Record, Wheel);
            }
        },
        EParallelForFlags::None);
    if (bCounting)
    {
        ParallelDispatches.fetch_add(1, std::memory_order_relaxed);
        JobsCompleted.fetch_add(4, std::memory_order_relaxed);
        const std::int32_t Peak = BatchPeak.Value.load(std::memory_order_relaxed);
        // The scheduler may run the four jobs one after another; the peak is then 1 and the batch
        // counts as dispatched but not as overlapping.
        if (Peak >= 2)
        {
            BatchesWithRealOverlap.fetch_add(1, std::memory_order_relaxed);
        }
        RaiseTo(PeakConcurrentJobs, static_cast<std::uint32_t>(Peak));
    }
    // A return added between the exchange and this store would leave the flag set and make later
    // batches run serially.
    BusyFlag.store(0, std::memory_order_release);
}

// A batch raises BatchesInvoked at its start and the other counters at its end, so a snapshot
// taken in between can show more batches invoked than dispatched and serial ones together.
FKorvathContactBatchCounters ReadWheelContactBatchCounters()
{
    FKorvathContactBatchCounters Out;
    Out.BatchesInvoked = BatchesInvoked.load(std::memory_order_relaxed);
    Out.ParallelDispatches = ParallelDispatches.load(std::memory_order_relaxed);
    Out.BusySerialBatches = BusySerialBatches.load(std::memory_order_relaxed);
    Out.JobsCompleted = JobsCompleted.load(std::memory_order_relaxed);
    Out.BatchesWithRealOverlap = BatchesWithRealOverlap.load(std::memory_order_relaxed);
    Out.PeakConcurrentJobs = PeakConcurrentJobs.load(std::memory_order_relaxed);
    return Out;
}

void BuildWheelContactBatchDiagnostics(FJsonObject& Out)
{
    const FKorvathContactBatchCounters Counters = ReadWheelContactBatchCounters();
    Out.SetStringField("scope", "Process-lifetime diagnostic batches only (profile or automatic test); counters "
                                "never feed physics; snapshot may overlap an active callback.");
    Out.SetUnsignedField("batchesInvoked", Counters.BatchesInvoked);
    Out.SetUnsignedField("parallelDispatches", Counters.ParallelDispatches);
    Out.SetUnsignedField("busySerialBatches", Counters.BusySerialBatches);
    Out.SetUnsignedField("jobsCompleted", Counters.JobsCompleted);
    Out.SetUnsignedField("batchesWithRealOverlap", Counters.BatchesWithRealOverlap);
    Out.SetUnsignedField("peakConcurrentJobs", Counters.PeakConcurrentJobs);
}

// Three workers and the calling thread make four threads, one for each wheel.
bool MayRunParallelWheelContacts(bool bCourseIsModelWorld, bool bThreading, std::int32_t PhysicalCores,
                                 std::int32_t WorkerThreads, bool bAnyUnsupportedGeometry)
{
    return bCourseIsModelWorld && bThreading && PhysicalCores >= 4 && WorkerThreads >= 3 && !bAnyUnsupportedGeometry;
}
