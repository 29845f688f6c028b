// The parallel per-wheel contact phase of one substep: the job record with one slot per wheel, the job the
// executor runs for a wheel on any thread under the substep thread's floating-point environment, and the
// hand-off that runs the jobs, computes what the executor left inline and merges flags and statistics back.
#pragma once

#include "Drovane/Course/KorvathCourseVector.h"
#include "Drovane/Dynamics/MeshContact/KorvathMeshContactCounters.h"
#include "Drovane/Dynamics/WheelContact/KorvathContactTriangle.h"
#include "Drovane/Dynamics/WheelContact/KorvathWheelContactResult.h"
#include "Drovane/Dynamics/WheelContact/KorvathWheelJobFunction.h"

#include <array>
#include <atomic>
#include <cfenv>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

struct FKorvathCourseSurface;
struct FKorvathRegionContactContext;

using FKorvathWheelJobExecutor = std::function<void(FKorvathWheelJobFunction Job, void* JobRecord)>;
// The caller's work that follows the contact of wheel WheelIndex; Owner is the caller's own record.
using FKorvathWheelFollowUp = void (*)(void* Owner, std::int32_t WheelIndex);

// Written only by the job of its own wheel while the jobs run.
struct FKorvathWheelContactJobSlot
{
    FKorvathCourseVector Centre;                           // m, world
    FKorvathCourseVector Axis;                             // spin axis, world, after steering
    bool bEligible = false;                                // the wheel may be computed as a job
    std::atomic<bool> bStarted{false};                     // a thread runs the job and will finish it
    std::atomic<bool> bDone{false};                        // the job has run and Result is valid
    std::vector<FKorvathContactTriangle> Triangles;        // the scene triangles of this wheel
    FKorvathRegionContactContext* RegionContext = nullptr; // the wheel's own, held by the model alone
    FKorvathWheelContactResult Result;
    FKorvathMeshContactCounters Stats; // the wheel's solver statistics, summed into the sink after the join
    std::int32_t ExceptionFlags = 0;   // standard exception flags raised while the job ran
    std::uint32_t JobMxcsr = 0;        // the SSE register as the job left it
};

// Filled afresh by every substep that runs its contacts as jobs; the model keeps one and reuses its storage.
struct FKorvathWheelContactJobContext
{
    const FKorvathCourseSurface* World = nullptr;
    double Radius = 0.0;    // m
    double TireWidth = 0.0; // m
    bool bCollectStats = false;
    bool bResultsReady = false;  // all four slots hold their results
    std::fenv_t FpEnvironment{}; // the substep thread's environment, captured just before the jobs
    std::uint32_t Mxcsr = 0;
    std::thread::id Capturer; // the thread that captured it, which needs no switch to run a job
    // Optional: run on the capturing thread for wheels 0, 1, 2, 3 in this order, each once its job has finished.
    // A job on that thread runs the follow-ups that are due before it returns (waiting for an unfinished wheel only
    // once all four jobs are taken); the caller runs those still owed from FollowedUp on after RunWheelContactJobs.
    FKorvathWheelFollowUp FollowUp = nullptr;
    void* FollowUpOwner = nullptr;
    std::int32_t FollowedUp = 0; // wheels whose follow-up has run; written by the capturing thread only
    std::array<FKorvathWheelContactJobSlot, 4> Slots;
};

// Solves wheel WheelIndex of the record into its slot and marks it done.
void RunWheelContactJob(FKorvathWheelContactJobContext& Context, std::int32_t WheelIndex);

// The job function handed to the executor: runs RunWheelContactJob under the record's environment and puts the
// running thread's own environment back afterwards. When the thread's environment cannot be saved the wheel is
// left for the calling thread. On the thread that captured the environment the job runs as it is: that thread
// is still under the captured environment, and RunWheelContactJobs puts it back and merges the flags after.
void WheelContactJob(void* JobRecord, std::int32_t WheelIndex);

// True when the calling thread may hand wheels to jobs: every x87 and SSE exception is masked (and, on the call
// that builds them, its environment can be saved). The first successful call also builds the process-wide tables
// the jobs read, and puts the environment back so that building them leaves no trace in the exception flags.
bool PrepareWheelContactJobs();

// Runs the four jobs through Executor, then every wheel it left on the calling thread; merges the jobs'
// exception flags and SSE status into the calling thread and adds their statistics into Sink (when given).
// Sets bResultsReady. False (nothing run) when the calling thread's environment cannot be saved.
bool RunWheelContactJobs(FKorvathWheelContactJobContext& Context, const FKorvathWheelJobExecutor& Executor,
                         FKorvathMeshContactCounters* Sink);
