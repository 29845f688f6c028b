/*
 * Checks that solving wheel contacts as separate jobs gives the same bits, counters and
 * floating-point exception flags as solving them serially. The whole-vehicle tests give an
 * executor to one of two otherwise identical drives, advance both in lockstep and compare them
 * after each step. That executor comes from a worker pool or, in the last test, runs the jobs in a
 * chosen order. The remaining tests fill a job record by hand and run it directly, to look at
 * slots, flags and environment. Each executor here returns only once the jobs it started have
 * finished.
 */
#include "Drovane/Dynamics/ContactDispatch/KorvathWheelContactJob.h"

#include "Drovane/Dynamics/FakeWheelGround.h"
#include "Drovane/Dynamics/KorvathChassisIntegrator.h"
#include "Drovane/Dynamics/RegionTestSupport.h"

#include "Drovane/Dynamics/ContactDispatch/KorvathWheelContactDispatch.h"
#include "Drovane/Dynamics/RegionContact/KorvathRegionContactContext.h"
#include "Drovane/Dynamics/Vehicle/KorvathVehicleModel.h"
#include "Drovane/Dynamics/WheelContact/KorvathFloatingPointEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cfenv>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr double Dt = 0.005;

// A small pool of worker threads that runs the wheel jobs it is handed and returns when they are done.
class FWheelJobPool
{
public:
    explicit FWheelJobPool(int Threads)
    {
        // The threads start in the constructor body, when the members declared after Workers
        // already hold their initial values, so a worker that runs at once sees an empty batch and
        // goes to sleep.
        for (int I = 0; I < Threads; ++I)
        {
            Workers.emplace_back([this] { Work(); });
        }
    }
    FWheelJobPool(const FWheelJobPool&) = delete;
    FWheelJobPool& operator=(const FWheelJobPool&) = delete;
    ~FWheelJobPool()
    {
        {
            const std::lock_guard Lock(Mutex);
            // Set under the mutex so that a worker which has just found nothing to do cannot go to
            // sleep between this write and the notify and then miss it. No batch can be pending
            // here, because Run returns only after its last job.
            bStop = true;
        }
        Wake.notify_all();
        for (std::thread& Worker : Workers)
        {
            Worker.join();
        }
    }

    // Runs Job for the wheels whose bit is set in Mask.
    void Run(FKorvathWheelJobFunction InJob, void* InRecord, unsigned Mask = 0xF)
    {
        std::unique_lock Lock(Mutex);
        Job = InJob;
        Record = InRecord;
        Wheels.clear();
        for (int I = 0; I < 4; ++I)
        {
            if ((Mask >> I & 1u) != 0)
            {
                Wheels.push_back(I);
            }
        }
        Next = 0;
        Remaining = Wheels.size();
        ++Generation;
        Wake.notify_all();
        // The wait releases the mutex, which lets the workers start. With an empty mask Remaining
        // is already 0, so this returns at once, and the batch is still counted.
        Done.wait(Lock, [this] { return Remaining == 0; });
        ++Batches;
    }

    FKorvathWheelJobExecutor Executor(unsigned Mask = 0xF)
    {
        // The function keeps a pointer to the pool, so the pool must outlive every drive or record
        // that uses it.
        return [this, Mask](FKorvathWheelJobFunction InJob, void* InRecord) { Run(InJob, InRecord, Mask); };
    }

    std::uint64_t Batches = 0; // read by the calling thread only
    std::atomic<int> OffThreadJobs{0};

private:
    void Work()
    {
        std::uint64_t Seen = 0;
        std::unique_lock Lock(Mutex);
        while (true)
        {
            // A new generation alone is not enough: a worker that wakes late may find each wheel
            // already taken, and the check on Next sends it back to sleep. Both conditions are
            // tested under the mutex, so spurious wakeups do no harm.
            Wake.wait(Lock, [&] { return bStop || (Generation != Seen && Next < Wheels.size()); });
            if (bStop)
            {
                return;
            }
            while (Next < Wheels.size())
            {
                // Taking the index under the mutex gives each wheel to exactly one worker.
                const int Wheel = Wheels[Next++];
                Lock.unlock();
                // Runs without the mutex, so jobs overlap. Job and Record cannot change meanwhile,
                // because Run replaces them only after this wheel has been counted off.
                Job(Record, Wheel);
                // Relaxed order is enough: the increment comes before the locked countdown below,
                // so once Run returns the caller sees the full total.
                OffThreadJobs.fetch_add(1, std::memory_order_relaxed);
                Lock.lock();
                if (--Remaining == 0)
                {
                    Done.notify_all();
                }
            }
            // The mutex is held from the last countdown to here, so Generation is still that of
            // the batch just drained and no newer batch can be skipped.
            Seen = Generation;
        }
    }

    std::mutex Mutex;
    std::condition_variable Wake;
    std::condition_variable Done;
    std::vector<std::thread> Workers;
    FKorvathWheelJobFunction Job = nullptr;
    void* Record = nullptr;
    std::vector<int> Wheels;
    std::size_t Next = 0;
    std::size_t Remaining = 0;
    std::uint64_t Generation = 0;
    bool bStop = false;
};

// A drive on the basic course's road from just before a stretch over bends, steering back and forth, over a wheel
// ground that gathers no triangles and counts what it is asked.
struct FDrive
{
    FKorvathVehicleModel Model;
    FKorvathChassisIntegrator Body;
    FKorvathMeshContactCounters Stats;
    FFakeWheelGround Ground;
    int Gathered = 0;

    FDrive() : Body(Start())
    {
        const FKorvathCenterlineFrame Frame = StartFrame();
        // The first two rows are the road's tangent and its left-hand normal, both with Z set to
        // 0, so the body starts level and facing along the road even where the road slopes.
        Body.Chassis.Rotation.Rows[0] = {Frame.Tangent.X, Frame.Tangent.Y, 0.0};
        Body.Chassis.Rotation.Rows[1] = {-Frame.Tangent.Y, Frame.Tangent.X, 0.0};
        // Moves along the first row: at 6.0 and a step of 0.005 the body covers about 0.03 per
        // step at first.
        Body.Chassis.LinearVelocity = Body.Chassis.Rotation.Rows[0] * 6.0;
        Model.World = &RegionTest::BasicCourse();
        Ground.Counters = &Stats;
        Ground.Triangles = [this](std::int32_t, const FKorvathCourseVector&, const FKorvathCourseVector&, double,
                                  double, std::vector<FKorvathContactTriangle>&) { ++Gathered; };
    }

    static FKorvathCenterlineFrame StartFrame()
    {
        return GetCenterlineFrame(GetBasicTestLayout(), 0, RegionTest::CreaseAlong - 10.0);
    }

    static FKorvathCourseVector Start()
    {
        const FKorvathCenterlineFrame Frame = StartFrame();
        // The frame's Z only places the probe, 1.0 above the centreline. The start height is taken
        // from the sampled surface, so the body begins 0.95 above the ground it will meet.
        const double Ground = SampleCourseSurface(RegionTest::BasicCourse(), Frame.X, Frame.Y, Frame.Z + 1.0).Height;
        return {Frame.X, Frame.Y, Ground + 0.95};
    }

    FKorvathForceTorque Advance(int Step)
    {
        FKorvathDriverInput Input;
        Input.Throttle = 0.4;
        // The input depends on the step number alone, so two drives given the same step steer
        // alike. Step 31 gives sin(1.55), close to the peak of 0.6.
        Input.Steering = 0.6 * std::sin(Step * 0.05);
        return Body.Advance(Model, Dt, Input, &Ground);
    }
};

void ExpectSameBits(double A, double B, const std::string& What)
{
    // Comparing bit patterns is stricter than ==: it tells 0.0 from -0.0, and it accepts a NaN
    // only against the same NaN. No tolerance is allowed, since the jobs must repeat the serial
    // arithmetic exactly.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(A), std::bit_cast<std::uint64_t>(B)) << What;
}

void ExpectSameBits(const FKorvathCourseVector& A, const FKorvathCourseVector& B, const std::string& What)
{
    ExpectSameBits(A.X, B.X, What + ".x");
    ExpectSameBits(A.Y, B.Y, What + ".y");
    ExpectSameBits(A.Z, B.Z, What + ".z");
}

void ExpectSameStep(const FDrive& A, const FDrive& B, const FKorvathForceTorque& Fa, const FKorvathForceTorque& Fb,
                    const std::string& What)
{
    ExpectSameBits(Fa.Force, Fb.Force, What + " force");
    ExpectSameBits(Fa.Torque, Fb.Torque, What + " torque");
    for (int I = 0; I < 4; ++I)
    {
        const FKorvathWheelState& Wa = A.Model.State.Wheels[I];
        const FKorvathWheelState& Wb = B.Model.State.Wheels[I];
        const std::string W = What + " wheel " + std::to_string(I);
        ExpectSameBits(Wa.Load, Wb.Load, W + " load");
        ExpectSameBits(Wa.AngularSpeed, Wb.AngularSpeed, W + " spin");
        ExpectSameBits(Wa.ContactPoint, Wb.ContactPoint, W + " contact");
        ExpectSameBits(Wa.TireDeflection, Wb.TireDeflection, W + " deflection");
        ExpectSameBits(Wa.LateralForce, Wb.LateralForce, W + " lateral");
    }
    for (int Axle = 0; Axle < 2; ++Axle)
    {
        ExpectSameBits(A.Model.State.Axles[Axle].Heave, B.Model.State.Axles[Axle].Heave, What + " heave");
        ExpectSameBits(A.Model.State.Axles[Axle].RollRate, B.Model.State.Axles[Axle].RollRate, What + " roll rate");
    }
    // The counters must match as well: equal forces alone would not show a contact solved twice or
    // a count lost between threads.
    EXPECT_EQ(A.Stats.Calls, B.Stats.Calls) << What;
    EXPECT_EQ(A.Stats.Misses, B.Stats.Misses) << What;
    EXPECT_EQ(A.Stats.ActiveLineNodes, B.Stats.ActiveLineNodes) << What;
}

// The parallel drive's wheel contacts by path.
struct FPathCounts
{
    std::uint64_t Crease = 0;
    std::uint64_t Region = 0;
};

// Runs Steps steps of a serial drive and of one through Executor side by side, comparing after every step; the
// exception flags each step leaves must match too. Both grounds must be asked the same, and only on this thread.
FPathCounts DriveSideBySide(const FKorvathWheelJobExecutor& Executor, int Steps, const std::string& Name,
                            const std::function<void(FKorvathVehicleModel&, FFakeWheelGround&)>& Setup = {})
{
    FDrive Serial;
    FDrive Parallel;
    Parallel.Ground.Jobs = Executor;
    if (Setup)
    {
        // Applied to both drives, so that any difference afterwards comes from the executor and
        // not from the setup.
        Setup(Serial.Model, Serial.Ground);
        Setup(Parallel.Model, Parallel.Ground);
    }
    for (int Step = 0; Step < Steps; ++Step)
    {
        // Exception flags are sticky, so they are cleared before each of the two steps; otherwise
        // flags raised by the serial step would still be set when the parallel one is read. They
        // are fetched straight after each step, before strings or checks can raise more.
        std::feclearexcept(FE_ALL_EXCEPT);
        const FKorvathForceTorque Fs = Serial.Advance(Step);
        const int SerialFlags = std::fetestexcept(KorvathJobExceptionFlags);
        std::feclearexcept(FE_ALL_EXCEPT);
        const FKorvathForceTorque Fp = Parallel.Advance(Step);
        const int ParallelFlags = std::fetestexcept(KorvathJobExceptionFlags);
        const std::string What = Name + " step " + std::to_string(Step);
        ExpectSameStep(Serial, Parallel, Fs, Fp, What);
        EXPECT_EQ(SerialFlags, ParallelFlags) << What;
        // Once the vertical force or the flags differ, later steps would only repeat the failure,
        // which the checks above have already recorded. The counts returned are then zero and the
        // closing checks are skipped.
        if (std::bit_cast<std::uint64_t>(Fs.Force.Z) != std::bit_cast<std::uint64_t>(Fp.Force.Z) ||
            SerialFlags != ParallelFlags)
        {
            return {};
        }
    }
    // Guards against an empty pass: two drives that never touched the ground would also agree bit
    // for bit.
    EXPECT_GT(Serial.Stats.Calls, 0u) << Name;
    EXPECT_EQ(Parallel.Model.State.NumericalFaultCount, 0u) << Name;
    EXPECT_GT(Parallel.Gathered, 0) << Name;
    EXPECT_EQ(Parallel.Gathered, Serial.Gathered) << Name;
    // The ground is not asked from workers: whatever a job needs from it has to be fetched on the
    // calling thread beforehand.
    EXPECT_EQ(Parallel.Ground.OffThreadCalls.load(), 0) << Name;
    FPathCounts Counts;
    for (const std::shared_ptr<FKorvathRegionContactContext>& Region : Parallel.Model.RegionContexts)
    {
        // A wheel without a region context adds nothing. A context held by two wheels would be
        // added twice, which does not matter where the result is ignored.
        Counts.Crease += Region ? Region->CreaseResults : 0;
        Counts.Region += Region ? Region->NoCreaseCalls : 0;
    }
    return Counts;
}
} // namespace

TEST(KorvathParallelWheelJobs, ParallelStepsMatchSerialStepsBitForBitOnAnyThreadCount)
{
    // One worker must take all four wheels in turn, while with eight at most four get a job in a
    // batch, so both queueing and idle workers are covered.
    for (const int Threads : {1, 2, 4, 8})
    {
        FWheelJobPool Pool(Threads);
        const FPathCounts Counts = DriveSideBySide(Pool.Executor(), 60, std::to_string(Threads) + " threads");
        EXPECT_GT(Counts.Crease, 0u) << Threads << " threads: the drive crosses bends";
        EXPECT_GT(Counts.Region, 0u) << Threads << " threads: and plain road";
        // Each step has four substeps and each substep hands over one batch: 60 * 4 = 240 batches,
        // and with four wheels in each, 960 jobs.
        EXPECT_EQ(Pool.Batches, 60u * 4u) << Threads << " threads: every substep ran its jobs";
        EXPECT_EQ(Pool.OffThreadJobs.load(), 60 * 4 * 4) << Threads << " threads";
    }
}

TEST(KorvathParallelWheelJobs, WheelsTheExecutorLeavesAreSolvedInline)
{
    struct FCase
    {
        const char* Name;
        unsigned Mask;
    };
    // Mask 0x5 is wheels 0 and 2, and 0x8 is wheel 3. With 0x0 the executor returns without
    // running a job, so the contacts must all be solved by the caller.
    const FCase Cases[] = {{"front left and rear left only", 0x5}, {"none", 0x0}, {"rear right only", 0x8}};
    FWheelJobPool Pool(2);
    for (const FCase& Case : Cases)
    {
        DriveSideBySide(Pool.Executor(Case.Mask), 20, Case.Name);
    }
}

TEST(KorvathParallelWheelJobs, AnyFailedPreconditionMakesTheWholeSubstepSerial)
{
    struct FCase
    {
        const char* Name;
        std::function<void(FKorvathVehicleModel&, FFakeWheelGround&)> Setup;
    };
    // Declared outside the cases so that the second owner lives through the whole drive. Setup
    // runs on the serial drive first and then on the parallel one, so this ends up sharing the
    // parallel drive's context, the one that matters.
    std::shared_ptr<FKorvathRegionContactContext> Extra;
    const FCase Cases[] = {
        {"one wheel in an unsupported region",
         [](FKorvathVehicleModel&, FFakeWheelGround& G) { G.Unsupported = [](std::int32_t I) { return I == 3; }; }},
        {"a region context with another owner",
         [&](FKorvathVehicleModel& M, FFakeWheelGround&)
         {
             M.RegionContexts[1] = std::make_shared<FKorvathRegionContactContext>();
             Extra = M.RegionContexts[1];
         }},
        {"two wheels sharing a region context",
         [](FKorvathVehicleModel& M, FFakeWheelGround&)
         {
             M.RegionContexts[0] = std::make_shared<FKorvathRegionContactContext>();
             // Two jobs would write to this one context at the same time, so the substep has to
             // stay serial.
             M.RegionContexts[2] = M.RegionContexts[0];
         }},
    };
    for (const FCase& Case : Cases)
    {
        // A new pool for each case starts Batches at 0, so the check below covers this case alone.
        // A single bad wheel must keep the other three from being handed over too.
        FWheelJobPool Pool(2);
        DriveSideBySide(Pool.Executor(), 10, Case.Name, Case.Setup);
        EXPECT_EQ(Pool.Batches, 0u) << Case.Name;
    }
}

TEST(KorvathParallelWheelJobs, AnUnmaskedExceptionKeepsTheJobsOnTheCallingThread)
{
    EXPECT_TRUE(AllFloatingPointExceptionsMasked());
    // x87 divide-by-zero unmasked: the model's doubles use SSE, so the drive itself cannot trap.
    const std::uint16_t Original = static_cast<std::uint16_t>(ReadX87ControlWord());
    // A set bit in the control word masks its exception, so clearing 0x04 unmasks division by
    // zero. The value is narrowed because fldcw loads a 16-bit operand.
    const std::uint16_t Unmasked = static_cast<std::uint16_t>(Original & ~0x04u);
    __asm__ volatile("fldcw %0" : : "m"(Unmasked));
    EXPECT_FALSE(AllFloatingPointExceptionsMasked());
    FWheelJobPool Pool(2);
    DriveSideBySide(Pool.Executor(), 5, "x87 divide unmasked");
    EXPECT_EQ(Pool.Batches, 0u);
    // Restored by hand, as the control word belongs to the thread and would carry over into later
    // tests. The checks in between are EXPECT and not ASSERT, so a failure still reaches this
    // line.
    __asm__ volatile("fldcw %0" : : "m"(Original));

    // SSE overflow unmasked: only the test itself, with no arithmetic in between.
    const std::uint32_t Sse = ReadSseControlStatus();
    WriteSseControlStatus(Sse & ~0x0400u);
    // Kept in a local and checked only after the restore, so that no test framework code runs
    // while overflow can trap.
    const bool bMasked = AllFloatingPointExceptionsMasked();
    WriteSseControlStatus(Sse);
    EXPECT_FALSE(bMasked);
}

TEST(KorvathParallelWheelJobs, AJobRunsUnderTheCallersEnvironmentAndItsFlagsComeBack)
{
    const RegionTest::FWheelPose Pose = RegionTest::PoseAt(RegionTest::CreaseAlong);
    auto Inline = std::make_unique<FKorvathRegionContactContext>();
    FKorvathWheelContactResult Expected;
    // The reference result, solved on this thread under its normal rounding, with a context of its
    // own.
    SolveWheelContact(*Inline, Expected, &RegionTest::BasicCourse(), Pose.Center, Pose.Axis, RegionTest::Radius,
                      RegionTest::Width, {}, nullptr);

    FKorvathWheelContactJobContext Jobs;
    auto Region = std::make_unique<FKorvathRegionContactContext>();
    Jobs.World = &RegionTest::BasicCourse();
    Jobs.Radius = RegionTest::Radius;
    Jobs.TireWidth = RegionTest::Width;
    Jobs.Slots[0].Centre = Pose.Center;
    Jobs.Slots[0].Axis = Pose.Axis;
    Jobs.Slots[0].RegionContext = Region.get();
    std::feclearexcept(FE_ALL_EXCEPT);
    // The job is called directly below, so the test itself stores the environment the job has to
    // adopt. The flags were cleared just before, so the saved copy carries none.
    ASSERT_TRUE(SaveFloatingPointEnvironment(Jobs.FpEnvironment, Jobs.Mxcsr));

    // These start at values the checks below would reject, so a worker that never wrote them fails
    // the test. They are plain variables because they are read only after the join.
    int WorkerRounding = 0;
    int WorkerFlagsAfter = -1;
    int JobFlags = 0;
    std::thread Worker(
        [&]
        {
            // The worker rounds upward on its own; the job must not see that, nor leave the caller's flags.
            std::fesetround(FE_UPWARD);
            WheelContactJob(&Jobs, 0);
            WorkerRounding = std::fegetround();
            WorkerFlagsAfter = std::fetestexcept(FE_ALL_EXCEPT);

            // Repeats a job's enter and leave steps by hand around an overflow, so that there is
            // such a flag to pass on. 1e308 * 10 exceeds the largest double, about 1.8e308, and
            // volatile keeps the product from being computed at compile time.
            std::fenv_t Own;
            std::uint32_t OwnMxcsr = 0;
            SaveFloatingPointEnvironment(Own, OwnMxcsr);
            EnterFloatingPointEnvironment(Jobs.FpEnvironment, Jobs.Mxcsr);
            volatile double Big = 1e308;
            Big = Big * 10.0;
            JobFlags = std::fetestexcept(KorvathJobExceptionFlags);
            EnterFloatingPointEnvironment(Own, OwnMxcsr);
        });
    Worker.join();

    ASSERT_TRUE(Jobs.Slots[0].bDone);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(Jobs.Slots[0].Result.Depth), std::bit_cast<std::uint64_t>(Expected.Depth));
    ExpectSameBits(Jobs.Slots[0].Result.ContactPoint, Expected.ContactPoint, "contact point");
    EXPECT_NE(Jobs.Slots[0].ExceptionFlags & FE_INEXACT, 0) << "the job's own flags are kept in its slot";
    EXPECT_EQ(WorkerRounding, FE_UPWARD);
    // The solve raised inexact, as its slot shows, yet the worker's own flags are still empty
    // afterwards.
    EXPECT_EQ(WorkerFlagsAfter, 0);

    // Cleared first, so that an overflow flag seen below can only come from the raise call.
    std::feclearexcept(FE_ALL_EXCEPT);
    ASSERT_NE(JobFlags & FE_OVERFLOW, 0);
    RaiseFloatingPointExceptions(JobFlags);
    EXPECT_NE(std::fetestexcept(FE_OVERFLOW), 0) << "an overflow raised in a job reaches the calling thread";
    std::feclearexcept(FE_ALL_EXCEPT);
}

TEST(KorvathParallelWheelJobs, FlagsRaisedOnWorkersReachTheCallingThreadAfterTheJoin)
{
    FKorvathWheelContactJobContext Jobs;
    std::unique_ptr<FKorvathRegionContactContext> Regions[4];
    for (int I = 0; I < 4; ++I)
    {
        // Spreads the wheels 1.0 apart along the flat stretch, the even ones at -0.8 across it and
        // the odd ones at 0.8, so each slot has a different contact to solve.
        const RegionTest::FWheelPose Pose = RegionTest::PoseAt(RegionTest::FlatAlong + I, I % 2 == 0 ? -0.8 : 0.8);
        Regions[I] = std::make_unique<FKorvathRegionContactContext>();
        Jobs.Slots[static_cast<std::size_t>(I)].Centre = Pose.Center;
        Jobs.Slots[static_cast<std::size_t>(I)].Axis = Pose.Axis;
        Jobs.Slots[static_cast<std::size_t>(I)].RegionContext = Regions[I].get();
    }
    Jobs.World = &RegionTest::BasicCourse();
    Jobs.Radius = RegionTest::Radius;
    Jobs.TireWidth = RegionTest::Width;
    FWheelJobPool Pool(2);
    std::feclearexcept(FE_ALL_EXCEPT);
    ASSERT_TRUE(RunWheelContactJobs(Jobs, Pool.Executor(), nullptr));
    // Read before any check runs. Exception flags belong to a thread, so what the workers raised
    // appears here only if it was handed over.
    const int Raised = std::fetestexcept(FE_ALL_EXCEPT);
    std::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(Pool.OffThreadJobs.load(), 4);
    EXPECT_TRUE(Jobs.bResultsReady);
    EXPECT_NE(Raised & FE_INEXACT, 0) << "only the jobs computed anything";
    int Union = 0;
    for (const FKorvathWheelContactJobSlot& Slot : Jobs.Slots)
    {
        EXPECT_TRUE(Slot.bDone);
        EXPECT_NEAR(Slot.Result.Depth, 0.02, 0.004);
        Union |= Slot.ExceptionFlags;
    }
    // Equality works both ways: no slot's flag is lost, and none appears that no job reported.
    EXPECT_EQ(Raised & KorvathJobExceptionFlags, Union);
}

TEST(KorvathParallelWheelJobs, AReusedJobRecordSolvesAsAFreshOne)
{
    FKorvathWheelContactJobContext Jobs;
    Jobs.World = &RegionTest::BasicCourse();
    Jobs.Radius = RegionTest::Radius;
    Jobs.TireWidth = RegionTest::Width;
    FWheelJobPool Pool(2);
    // The first round leaves crease contacts with their patches in the slots; the second solves flat ground, two
    // wheels on the workers and two left inline.
    const double Rounds[2] = {RegionTest::CreaseAlong, RegionTest::FlatAlong};
    const unsigned Masks[2] = {0xF, 0x5};
    for (int Round = 0; Round < 2; ++Round)
    {
        std::unique_ptr<FKorvathRegionContactContext> Regions[4];
        for (int I = 0; I < 4; ++I)
        {
            const RegionTest::FWheelPose Pose = RegionTest::PoseAt(Rounds[Round] + I, I % 2 == 0 ? -0.8 : 0.8);
            FKorvathWheelContactJobSlot& Slot = Jobs.Slots[static_cast<std::size_t>(I)];
            // New contexts in each round leave the slots as the only thing that carries over. They
            // die at the end of the round, so the check loop below makes its own and does not use
            // the pointers left in the slots.
            Regions[I] = std::make_unique<FKorvathRegionContactContext>();
            Slot.Centre = Pose.Center;
            Slot.Axis = Pose.Axis;
            Slot.RegionContext = Regions[I].get();
            // The done marks are reset for each round but Result is deliberately left as it was,
            // since the solve has to overwrite old contents by itself.
            Slot.bDone = false;
        }
        Jobs.bResultsReady = false;
        ASSERT_TRUE(RunWheelContactJobs(Jobs, Pool.Executor(Masks[Round]), nullptr));
    }
    for (int I = 0; I < 4; ++I)
    {
        const std::string Name = "wheel " + std::to_string(I);
        const FKorvathWheelContactJobSlot& Slot = Jobs.Slots[static_cast<std::size_t>(I)];
        auto Region = std::make_unique<FKorvathRegionContactContext>();
        FKorvathWheelContactResult Fresh;
        SolveWheelContact(*Region, Fresh, Jobs.World, Slot.Centre, Slot.Axis, Jobs.Radius, Jobs.TireWidth, {}, nullptr);
        ExpectSameBits(Slot.Result.Depth, Fresh.Depth, Name + " depth");
        ExpectSameBits(Slot.Result.ContactPoint, Fresh.ContactPoint, Name + " contact point");
        ExpectSameBits(Slot.Result.ContactNormal, Fresh.ContactNormal, Name + " normal");
        ExpectSameBits(Slot.Result.DepthGradient, Fresh.DepthGradient, Name + " depth gradient");
        ExpectSameBits(Slot.Result.DepthRotationGradient, Fresh.DepthRotationGradient, Name + " rotation gradient");
        EXPECT_EQ(Slot.Result.ActiveZones, Fresh.ActiveZones) << Name;
        // Patches left over from the crease round would show up here as a larger count.
        EXPECT_EQ(Slot.Result.Patches.size(), Fresh.Patches.size()) << Name;
    }
}

TEST(KorvathParallelWheelJobs, JobsOnTheCallingThreadInAnyOrderMatchSerialSteps)
{
    // The calling thread follows up each wheel as soon as the wheels before it are done, also from inside its own
    // jobs and while another thread still runs some.
    struct FCase
    {
        const char* Name;
        std::vector<int> CallerWheels; // run on the calling thread, in this order
        std::vector<int> WorkerWheels; // run meanwhile on one other thread, in this order
    };
    // Each case names every wheel exactly once. In the order 2 0 3 1, wheel 0 is complete after
    // the second job, but wheels 1 to 3 have no unbroken run before them until wheel 1 finishes
    // last.
    const FCase Cases[] = {
        {"caller in order 2 0 3 1", {2, 0, 3, 1}, {}},
        {"caller in reverse", {3, 2, 1, 0}, {}},
        {"caller 0 and 3, worker 1 and 2", {0, 3}, {1, 2}},
        {"caller 1, worker 0 2 3", {1}, {0, 2, 3}},
    };
    for (const FCase& Case : Cases)
    {
        const FKorvathWheelJobExecutor Executor = [&Case](FKorvathWheelJobFunction Job, void* Record)
        {
            std::thread Worker;
            if (!Case.WorkerWheels.empty())
            {
                // The thread borrows Job, Record and Case by reference, which is valid because it
                // is joined before the executor returns.
                Worker = std::thread(
                    [&]
                    {
                        for (const int Wheel : Case.WorkerWheels)
                        {
                            Job(Record, Wheel);
                        }
                    });
            }
            for (const int Wheel : Case.CallerWheels)
            {
                Job(Record, Wheel);
            }
            // Without worker wheels no thread was started, and joining an empty std::thread would
            // throw.
            if (Worker.joinable())
            {
                Worker.join();
            }
        };
        DriveSideBySide(Executor, 20, Case.Name);
    }
}
