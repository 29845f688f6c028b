// The executor of the vehicle model's four per-wheel contact jobs: one parallel-for over the wheels behind a
// process-wide busy flag (a batch that finds the flag taken runs its wheels serially), with process-wide counters
// of how the batches actually ran, for the diagnostics. The counters never feed physics.
#pragma once

#include "Drovane/Dynamics/ContactDispatch/KorvathWheelContactJob.h"
#include "Engine/Core/Json.h"

#include <cstdint>

// A snapshot of the process-wide batch counters, loaded one by one (it may straddle a running batch).
struct FKorvathContactBatchCounters
{
    std::uint64_t BatchesInvoked = 0;         // batches started while counting was on
    std::uint64_t ParallelDispatches = 0;     // batches that went through the parallel-for
    std::uint64_t BusySerialBatches = 0;      // batches that found another dispatching and ran serially
    std::uint64_t JobsCompleted = 0;          // 4 per counted batch
    std::uint64_t BatchesWithRealOverlap = 0; // dispatched batches with at least two jobs running at once
    std::uint32_t PeakConcurrentJobs = 0;     // most jobs ever seen running at once, [0, 4]
};

// Calls Job(Record, i) for i = 0..3 and returns when all four have returned. bCounting turns the counters on.
void RunWheelContactBatch(FKorvathWheelJobFunction Job, void* Record, bool bCounting);

FKorvathContactBatchCounters ReadWheelContactBatchCounters();

// Writes scope and the six counters into Out, in that order.
void BuildWheelContactBatchDiagnostics(FJsonObject& Out);

// Whether a physics step may hand its wheels to parallel jobs: the actor's course is the model's world, threading
// is on, the machine has at least 4 physical cores and the pool at least 3 workers, and no wheel box holds a
// shape that has no triangle form.
bool MayRunParallelWheelContacts(bool bCourseIsModelWorld, bool bThreading, std::int32_t PhysicalCores,
                                 std::int32_t WorkerThreads, bool bAnyUnsupportedGeometry);
