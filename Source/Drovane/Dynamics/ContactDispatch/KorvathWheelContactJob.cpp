#include "Drovane/Dynamics/ContactDispatch/KorvathWheelContactJob.h"

#include "Drovane/Dynamics/ContactDispatch/KorvathWheelContactDispatch.h"
#include "Drovane/Dynamics/RegionContact/KorvathBoundRegionContact.h"
#include "Drovane/Dynamics/WheelContact/KorvathFloatingPointEnvironment.h"
#include "Drovane/Dynamics/WheelContact/KorvathPatchQuadrature.h"
#include "Drovane/Dynamics/WheelContact/KorvathTyreProfileTable.h"

#include <atomic>
#include <cstdint>
#include <thread>

#include <immintrin.h>

namespace
{
void FinishSlot(FKorvathWheelContactJobSlot& Slot)
{
    Slot.ExceptionFlags = std::fetestexcept(KorvathJobExceptionFlags);
    Slot.JobMxcsr = ReadSseControlStatus();
}

// On the capturing thread: the follow-ups of the finished wheels next in order. It waits for an unfinished wheel
// only once every job has been started by some thread; while one is still untaken it returns instead, so that this
// thread can take that job itself rather than wait for a late worker.
void RunDueFollowUps(FKorvathWheelContactJobContext& Context)
{
    while (Context.FollowUp != nullptr && Context.FollowedUp < 4)
    {
        const FKorvathWheelContactJobSlot& Next = Context.Slots[static_cast<std::size_t>(Context.FollowedUp)];
        if (!Next.bDone.load(std::memory_order_acquire))
        {
            for (const FKorvathWheelContactJobSlot& Slot : Context.Slots)
            {
                if (!Slot.bStarted.load(std::memory_order_acquire))
                {
                    return;
                }
            }
            for (std::uint32_t Spins = 0; !Next.bDone.load(std::memory_order_acquire); ++Spins)
            {
                if (Spins < 4096)
                {
                    _mm_pause();
                }
                else
                {
                    std::this_thread::yield();
                }
            }
        }
        Context.FollowUp(Context.FollowUpOwner, Context.FollowedUp);
        ++Context.FollowedUp;
    }
}
} // namespace

void RunWheelContactJob(FKorvathWheelContactJobContext& Context, std::int32_t WheelIndex)
{
    FKorvathWheelContactJobSlot& Slot = Context.Slots[static_cast<std::size_t>(WheelIndex)];
    // A record reused from an earlier substep solves into the defaults a fresh one holds.
    ResetWheelContactResult(Slot.Result);
    SolveWheelContact(*Slot.RegionContext, Slot.Result, Context.World, Slot.Centre, Slot.Axis, Context.Radius,
                      Context.TireWidth, Slot.Triangles, Context.bCollectStats ? &Slot.Stats : nullptr);
    Slot.bDone.store(true, std::memory_order_release);
}

void WheelContactJob(void* JobRecord, std::int32_t WheelIndex)
{
    auto& Context = *static_cast<FKorvathWheelContactJobContext*>(JobRecord);
    if (WheelIndex >= 0 && WheelIndex < 4 && std::this_thread::get_id() == Context.Capturer)
    {
        FKorvathWheelContactJobSlot& Slot = Context.Slots[static_cast<std::size_t>(WheelIndex)];
        Slot.bStarted.store(true, std::memory_order_relaxed);
        RunWheelContactJob(Context, WheelIndex);
        // Before the flags are read, so that those the follow-ups raise come back with the job's.
        RunDueFollowUps(Context);
        FinishSlot(Slot);
        return;
    }
    std::fenv_t Own;
    std::uint32_t OwnMxcsr = 0;
    if (WheelIndex < 0 || WheelIndex >= 4 || !SaveFloatingPointEnvironment(Own, OwnMxcsr))
    {
        return;
    }
    EnterFloatingPointEnvironment(Context.FpEnvironment, Context.Mxcsr);
    Context.Slots[static_cast<std::size_t>(WheelIndex)].bStarted.store(true, std::memory_order_release);
    RunWheelContactJob(Context, WheelIndex);
    FinishSlot(Context.Slots[static_cast<std::size_t>(WheelIndex)]);
    EnterFloatingPointEnvironment(Own, OwnMxcsr);
}

bool PrepareWheelContactJobs()
{
    // Once the tables exist only the masks are read: the environment save a later call skips is what
    // RunWheelContactJobs does first, and it runs nothing when that fails.
    static std::atomic<bool> bTablesBuilt{false};
    if (bTablesBuilt.load(std::memory_order_acquire))
    {
        return FloatingPointExceptionMasksSet();
    }
    std::fenv_t Environment;
    std::uint32_t Mxcsr = 0;
    if (!SaveFloatingPointEnvironment(Environment, Mxcsr) || !AllFloatingPointExceptionsMasked())
    {
        return false;
    }
    GetTyreProfileTable();
    UseAvxQuadrature();
    EnterFloatingPointEnvironment(Environment, Mxcsr);
    bTablesBuilt.store(true, std::memory_order_release);
    return true;
}

bool RunWheelContactJobs(FKorvathWheelContactJobContext& Context, const FKorvathWheelJobExecutor& Executor,
                         FKorvathMeshContactCounters* Sink)
{
    Context.Capturer = std::thread::id();
    if (!SaveFloatingPointEnvironment(Context.FpEnvironment, Context.Mxcsr))
    {
        return false;
    }
    Context.Capturer = std::this_thread::get_id();
    Executor(&WheelContactJob, &Context);
    Context.Capturer = std::thread::id();
    for (std::int32_t I = 0; I < 4; ++I)
    {
        FKorvathWheelContactJobSlot& Slot = Context.Slots[static_cast<std::size_t>(I)];
        if (!Slot.bDone)
        {
            EnterFloatingPointEnvironment(Context.FpEnvironment, Context.Mxcsr);
            RunWheelContactJob(Context, I);
            FinishSlot(Slot);
        }
    }
    EnterFloatingPointEnvironment(Context.FpEnvironment, Context.Mxcsr);
    int Flags = 0;
    std::uint32_t Status = 0;
    for (const FKorvathWheelContactJobSlot& Slot : Context.Slots)
    {
        Flags |= Slot.ExceptionFlags;
        Status |= Slot.JobMxcsr & KorvathSseStatusFlags;
    }
    RaiseFloatingPointExceptions(Flags);
    WriteSseControlStatus(ReadSseControlStatus() | Status);
    if (Sink != nullptr)
    {
        for (const FKorvathWheelContactJobSlot& Slot : Context.Slots)
        {
            AddMeshContactCounters(*Sink, Slot.Stats);
        }
    }
    Context.bResultsReady = true;
    return true;
}
