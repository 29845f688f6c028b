/*
 * Checks the executor that runs one job for each of the four wheels, the rule that decides whether
 * wheels may run in parallel, and the vehicle model stepped through that executor. A counting job
 * receives its record through an untyped pointer and can start a second batch from inside the
 * first, which brings about the busy case without relying on timing. The executor's counters
 * outlive a batch, so the tests read them before and after and compare the difference. The last
 * test steps two models with the same input, one of them through the executor, and asks for
 * identical results.
 */
#include "Drovane/Vehicle/SceneContact/KorvathContactBatch.h"

#include "Drovane/Course/KorvathCourseLayout.h"
#include "Drovane/Course/KorvathCourseSurface.h"
#include "Drovane/Course/KorvathRecoveryPoint.h"
#include "Drovane/Dynamics/FakeWheelGround.h"
#include "Drovane/Dynamics/Vehicle/KorvathVehicleModel.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>

namespace
{
// What a batch's jobs write to. The counts are atomic because the jobs may run on different
// threads at once. The record lives on the stack of whoever starts the batch, so the batch must
// have finished all its jobs before it returns.
struct FJobRecord
{
    std::array<std::atomic<int>, 4> Runs{};
    bool bNest = false; // wheel 0 starts a second batch while the first is dispatching
    bool bNestedCounting = true;
};

// Counts a run for its wheel and, when asked, starts an inner batch from wheel 0. The inner record
// has bNest off, so the nesting stops after one level.
void CountingJob(void* Record, std::int32_t Wheel)
{
    FJobRecord& Jobs = *static_cast<FJobRecord*>(Record);
    Jobs.Runs[static_cast<std::size_t>(Wheel)].fetch_add(1);
    if (Jobs.bNest && Wheel == 0)
    {
        FJobRecord Inner;
        RunWheelContactBatch(&CountingJob, &Inner, Jobs.bNestedCounting);
        for (const std::atomic<int>& Runs : Inner.Runs)
        {
            // Inner runs count ten each, which keeps them apart from the outer ones: four inner
            // jobs and one outer run give 4 * 10 + 1 = 41. A lost or repeated job in either batch
            // changes the sum.
            Jobs.Runs[0].fetch_add(Runs.load() * 10);
        }
    }
}

// Gives what one batch added to the counters. The peak is a maximum and not a sum, so it is passed
// on as it stands.
FKorvathContactBatchCounters Delta(const FKorvathContactBatchCounters& After,
                                   const FKorvathContactBatchCounters& Before)
{
    FKorvathContactBatchCounters D;
    D.BatchesInvoked = After.BatchesInvoked - Before.BatchesInvoked;
    D.ParallelDispatches = After.ParallelDispatches - Before.ParallelDispatches;
    D.BusySerialBatches = After.BusySerialBatches - Before.BusySerialBatches;
    D.JobsCompleted = After.JobsCompleted - Before.JobsCompleted;
    D.BatchesWithRealOverlap = After.BatchesWithRealOverlap - Before.BatchesWithRealOverlap;
    D.PeakConcurrentJobs = After.PeakConcurrentJobs;
    return D;
}
} // namespace

// Every batch runs each wheel's job exactly once; the counters move only while counting is on, and a batch started
// while another is dispatching runs serially on its caller and is counted as such.
TEST(KorvathContactBatch, RunsEveryJobOnceAndCountsHowBatchesRan)
{
    struct FCase
    {
        const char* Name;
        bool bCounting;
        bool bNest;
        bool bNestedCounting;
        std::uint64_t Invoked;
        std::uint64_t Dispatches;
        std::uint64_t BusySerial;
        std::uint64_t Jobs;
    };
    // An inner batch finds the executor busy, so with both counted there are two batches, one
    // dispatch, one busy serial batch and eight jobs. With the inner one uncounted the numbers
    // match a single batch, though its jobs still run.
    const FCase Cases[] = {
        {"counting off", false, false, false, 0, 0, 0, 0},
        {"counting on", true, false, false, 1, 1, 0, 4},
        {"nested batch, both counted", true, true, true, 2, 1, 1, 8},
        {"nested batch, outer counted", true, true, false, 1, 1, 0, 4},
    };
    for (const FCase& Case : Cases)
    {
        FJobRecord Jobs;
        Jobs.bNest = Case.bNest;
        Jobs.bNestedCounting = Case.bNestedCounting;
        const FKorvathContactBatchCounters Before = ReadWheelContactBatchCounters();
        RunWheelContactBatch(&CountingJob, &Jobs, Case.bCounting);
        const FKorvathContactBatchCounters D = Delta(ReadWheelContactBatchCounters(), Before);
        EXPECT_EQ(Jobs.Runs[0].load(), Case.bNest ? 41 : 1) << Case.Name;
        for (std::size_t Wheel = 1; Wheel < 4; ++Wheel)
        {
            EXPECT_EQ(Jobs.Runs[Wheel].load(), 1) << Case.Name << " wheel " << Wheel;
        }
        EXPECT_EQ(D.BatchesInvoked, Case.Invoked) << Case.Name;
        EXPECT_EQ(D.ParallelDispatches, Case.Dispatches) << Case.Name;
        EXPECT_EQ(D.BusySerialBatches, Case.BusySerial) << Case.Name;
        EXPECT_EQ(D.JobsCompleted, Case.Jobs) << Case.Name;
        // Whether jobs really overlap depends on the scheduler, so only the limits can be checked.
        EXPECT_LE(D.BatchesWithRealOverlap, D.ParallelDispatches) << Case.Name;
        EXPECT_LE(D.PeakConcurrentJobs, 4u) << Case.Name;
        EXPECT_GE(D.PeakConcurrentJobs, Before.PeakConcurrentJobs) << Case.Name;
    }

    FJsonObject Diagnostics;
    BuildWheelContactBatchDiagnostics(Diagnostics);
    const std::vector<std::string> Keys = {
        "scope",         "batchesInvoked",         "parallelDispatches", "busySerialBatches",
        "jobsCompleted", "batchesWithRealOverlap", "peakConcurrentJobs"};
    // Compares the keys as a list, so their order counts as well as their names.
    EXPECT_EQ(Diagnostics.GetKeys(), Keys);
}

// Parallel wheel jobs need the bound course, threading, 4 physical cores, 3 workers and triangle-form geometry in
// every wheel box; missing any one keeps the wheels on the serial path.
TEST(KorvathContactBatch, ParallelJobsNeedCoresWorkersAndConvertibleGeometry)
{
    struct FCase
    {
        const char* Name;
        bool bBound;
        bool bThreading;
        std::int32_t Cores;
        std::int32_t Workers;
        bool bUnsupported;
        bool bExpected;
    };
    // The first row sits exactly on both limits, 4 cores and 3 workers. Each other row breaks one
    // condition and meets the rest, so a condition that was dropped shows up in its own row.
    const FCase Cases[] = {
        {"all present", true, true, 4, 3, false, true},
        {"three cores", true, true, 3, 8, false, false},
        {"two workers", true, true, 8, 2, false, false},
        {"threading off", true, false, 8, 8, false, false},
        {"course not bound", false, true, 8, 8, false, false},
        {"unsupported shape in a box", true, true, 8, 8, true, false},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(
            MayRunParallelWheelContacts(Case.bBound, Case.bThreading, Case.Cores, Case.Workers, Case.bUnsupported),
            Case.bExpected)
            << Case.Name;
    }
}

// The wheels solved through the batch executor give bit for bit the result of the forced serial path.
TEST(KorvathContactBatch, SerialAndParallelStepsAgree)
{
    FKorvathCourseSurface Surface;
    BuildCourseSurface(Surface, GetBasicTestLayout());
    const FKorvathRecoveryPoint& Point = GetCourseRecoveryPoints(GetBasicTestLayout()).front();
    const double Yaw = Point.YawDegrees * 3.14159265358979323846 / 180.0;

    std::array<FKorvathVehicleModel, 2> Models;
    FFakeWheelGround Batch;
    // Sends the model's wheel jobs to the real executor, with counting on so that the last check
    // can see they went there.
    Batch.Jobs = [](FKorvathWheelJobFunction Job, void* Record) { RunWheelContactBatch(Job, Record, true); };
    const FKorvathContactBatchCounters Before = ReadWheelContactBatchCounters();
    for (FKorvathVehicleModel& Model : Models)
    {
        Model.World = &Surface;
        Model.Reset();
    }
    FKorvathChassisState Chassis;
    Chassis.Position = {Point.X, Point.Y, Point.Z + 0.75};
    // The rows are the chassis axes, turned by the yaw about the vertical: at 90 degrees the
    // forward row is (0, 1, 0). The velocity below is 3 m/s along that row.
    Chassis.Rotation.Rows[0] = {std::cos(Yaw), std::sin(Yaw), 0.0};
    Chassis.Rotation.Rows[1] = {-std::sin(Yaw), std::cos(Yaw), 0.0};
    Chassis.Rotation.Rows[2] = {0.0, 0.0, 1.0};
    Chassis.LinearVelocity = {3.0 * std::cos(Yaw), 3.0 * std::sin(Yaw), 0.0};
    FKorvathDriverInput Input;
    Input.Throttle = 0.3;
    for (int Step = 0; Step < 60; ++Step)
    {
        const FKorvathForceTorque Serial = Models[0].Step(0.005, Chassis, Input).Chassis;
        const FKorvathForceTorque Parallel = Models[1].Step(0.005, Chassis, Input, &Batch).Chassis;
        // Exact equality, without a tolerance. It stops at the first step that differs, because
        // each model carries its state forward and later steps would differ as a result.
        ASSERT_EQ(Serial.Force, Parallel.Force) << "step " << Step;
        ASSERT_EQ(Serial.Torque, Parallel.Torque) << "step " << Step;
        // Moves the chassis at constant velocity and not by the computed forces, so both models
        // get the same input at each step. The 60 steps cover 0.3 s and 0.9 m.
        Chassis.Position = Chassis.Position + Chassis.LinearVelocity * 0.005;
    }
    for (int Wheel = 0; Wheel < 4; ++Wheel)
    {
        EXPECT_EQ(Models[0].State.Wheels[Wheel].Load, Models[1].State.Wheels[Wheel].Load) << Wheel;
        EXPECT_EQ(Models[0].State.Wheels[Wheel].AngularSpeed, Models[1].State.Wheels[Wheel].AngularSpeed) << Wheel;
    }
    // Without this the test would also pass if the second model had ignored the executor and
    // solved its wheels serially.
    EXPECT_GT(ReadWheelContactBatchCounters().JobsCompleted, Before.JobsCompleted) << "the executor was used";
}
