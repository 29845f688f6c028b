// Pins the whole vehicle model state after every step of drives on the exhibition course: a free drive under the
// test integrator with throttle and steering, a standing run with the brake held, and a chassis carried along the
// road and back to its start again and again (so that earlier regions come back from the histories); each with
// the wheel contacts solved serially and as parallel jobs. A change to the model's speed must leave the digest as
// it is; a change to the course's geometry moves the course digest, and then both are pinned anew.
#include "Drovane/Dynamics/ExhibitionCourseSurface.h"
#include "Drovane/Dynamics/FakeWheelGround.h"
#include "Drovane/Dynamics/KorvathChassisIntegrator.h"
#include "Drovane/Dynamics/VehicleStateDigest.h"

#include "Drovane/Course/KorvathCourseLayout.h"
#include "Drovane/Course/KorvathCourseSurface.h"
#include "Drovane/Course/KorvathRecoveryPoint.h"
#include "Drovane/Dynamics/ContactDispatch/KorvathWheelContactJob.h"
#include "Drovane/Dynamics/RegionContact/KorvathRegionContactContext.h"
#include "Drovane/Dynamics/Vehicle/KorvathVehicleModel.h"
#include "Drovane/Dynamics/WheelContact/KorvathPatchQuadrature.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace
{
constexpr double Dt = 0.005;

using VehicleStateDigest::AddState;
using VehicleStateDigest::FDigest;

void AddStep(FDigest& D, const FKorvathVehicleModel& Model, const FKorvathForceTorque& Load)
{
    AddState(D, Model.State);
    D.Add(Load.Force);
    D.Add(Load.Torque);
    D.Add(Model.FilteredLinearAcceleration);
    D.Add(Model.FilteredAngularAcceleration);
}

std::atomic<int> ThreadedBatches{0};

// Runs the wheels given to it on threads of their own, one per wheel, and joins them.
void RunOnThreads(FKorvathWheelJobFunction Job, void* Record)
{
    ThreadedBatches.fetch_add(1, std::memory_order_relaxed);
    std::thread Workers[3] = {std::thread(Job, Record, 1), std::thread(Job, Record, 2), std::thread(Job, Record, 3)};
    Job(Record, 0);
    for (std::thread& Worker : Workers)
    {
        Worker.join();
    }
}

struct FStart
{
    FKorvathCourseVector Position; // m, chassis reference point, 0.95 m above the road
    FKorvathMatrix3 Rotation;
};

FStart StartAt(std::size_t PointIndex)
{
    const FKorvathRecoveryPoint& Point = GetCourseRecoveryPoints(GetExhibitionLayout()).at(PointIndex);
    const double Heading = Point.YawDegrees * 3.141592653589793 / 180.0;
    FStart Start;
    Start.Position = {Point.X, Point.Y, Point.Z + 0.95};
    Start.Rotation.Rows[0] = {std::cos(Heading), std::sin(Heading), 0.0};
    Start.Rotation.Rows[1] = {-std::sin(Heading), std::cos(Heading), 0.0};
    Start.Rotation.Rows[2] = {0.0, 0.0, 1.0};
    return Start;
}

// A model on the exhibition course, and the wheel ground of a parallel drive: nothing but the job runner.
struct FPrepared
{
    FKorvathVehicleModel Model;
    FFakeWheelGround Threads;
    IKorvathWheelGround* Ground = nullptr;

    explicit FPrepared(bool bParallel)
    {
        Model.World = &ExhibitionCourseSurface();
        Threads.Jobs = RunOnThreads;
        Ground = bParallel ? &Threads : nullptr;
    }
};

// Throttle and a slow weave from the first recovery point, free under the integrator.
void FreeDrive(FDigest& D, bool bParallel)
{
    FPrepared Prepared(bParallel);
    FKorvathVehicleModel& Model = Prepared.Model;
    const FStart Start = StartAt(0);
    FKorvathChassisIntegrator Body(Start.Position);
    Body.Chassis.Rotation = Start.Rotation;
    Body.Chassis.LinearVelocity = Start.Rotation.Rows[0] * 8.0;
    for (int Step = 0; Step < 500; ++Step)
    {
        FKorvathDriverInput Input;
        Input.Throttle = 0.35;
        Input.Steering = 0.4 * std::sin(Step * 0.03);
        const FKorvathForceTorque Load = Body.Advance(Model, Dt, Input, Prepared.Ground);
        AddStep(D, Model, Load);
        D.Add(Body.Chassis.Position);
    }
    EXPECT_EQ(Model.State.NumericalFaultCount, 0u);
    EXPECT_GT(Model.State.Speed, 3.0) << "the free drive stalled";
}

// Brake held at the second recovery point until the body settles.
void StandingRun(FDigest& D, bool bParallel)
{
    FPrepared Prepared(bParallel);
    FKorvathVehicleModel& Model = Prepared.Model;
    const FStart Start = StartAt(1);
    FKorvathChassisIntegrator Body(Start.Position);
    Body.Chassis.Rotation = Start.Rotation;
    for (int Step = 0; Step < 300; ++Step)
    {
        FKorvathDriverInput Input;
        Input.Brake = 1.0;
        const FKorvathForceTorque Load = Body.Advance(Model, Dt, Input, Prepared.Ground);
        AddStep(D, Model, Load);
    }
    EXPECT_EQ(Model.State.NumericalFaultCount, 0u);
}

// The chassis carried level at 2 m/s for 0.2 m along the road from the first recovery point and put back at the
// start, eight times over, short enough for the regions of the start to come back from the histories.
void CarriedLoops(FDigest& D, bool bParallel)
{
    FPrepared Prepared(bParallel);
    FKorvathVehicleModel& Model = Prepared.Model;
    const FStart Start = StartAt(0);
    FKorvathChassisState Chassis;
    Chassis.Rotation = Start.Rotation;
    Chassis.LinearVelocity = Start.Rotation.Rows[0] * 2.0;
    FKorvathDriverInput Input;
    Input.Throttle = 0.3;
    for (int Loop = 0; Loop < 8; ++Loop)
    {
        for (int Step = 0; Step < 20; ++Step)
        {
            Chassis.Position = Start.Position - FKorvathCourseVector{0.0, 0.0, 0.025} +
                               Chassis.LinearVelocity * (Dt * static_cast<double>(Step));
            AddStep(D, Model, Model.Step(Dt, Chassis, Input, Prepared.Ground).Chassis);
        }
    }
    EXPECT_EQ(Model.State.NumericalFaultCount, 0u);
    std::uint64_t Restored = 0;
    for (const std::shared_ptr<FKorvathRegionContactContext>& Region : Model.RegionContexts)
    {
        Restored += Region ? Region->RegionHistoryHits + Region->CreaseHistoryHits : 0;
    }
    EXPECT_GT(Restored, 0u) << "no loop came back to a region the histories held";
}

std::uint64_t CourseDigest()
{
    FDigest D;
    for (const FKorvathCourseTriangle& T : ExhibitionCourseSurface().TopTriangles)
    {
        D.Add(T.V0);
        D.Add(T.V1);
        D.Add(T.V2);
        D.Add(T.Friction);
        D.Add(T.RollingResistance);
        D.Add(T.SurfaceKind);
    }
    return D.Value;
}
} // namespace

TEST(KorvathVehicleModel, ExhibitionDrivesKeepTheirPinnedDigestSeriallyAndInParallel)
{
    if (!UseAvxQuadrature())
    {
        GTEST_SKIP() << "the digest is pinned for the 256-bit quadrature build";
    }
    EXPECT_EQ(CourseDigest(), 0x637434283bf883e9ull)
        << std::hex << "the course's triangles changed: " << CourseDigest();
    for (const bool bParallel : {false, true})
    {
        const std::string Mode = bParallel ? "parallel" : "serial";
        const int BatchesBefore = ThreadedBatches.load();
        FDigest Free;
        FreeDrive(Free, bParallel);
        EXPECT_EQ(Free.Value, 0xdb362df06ea5aa1dull) << std::hex << Mode << " free drive: " << Free.Value;
        FDigest Standing;
        StandingRun(Standing, bParallel);
        EXPECT_EQ(Standing.Value, 0xcb08a801320e2869ull) << std::hex << Mode << " standing: " << Standing.Value;
        FDigest Carried;
        CarriedLoops(Carried, bParallel);
        EXPECT_EQ(Carried.Value, 0x1ee9e19a95454f73ull) << std::hex << Mode << " carried loops: " << Carried.Value;
        EXPECT_EQ(ThreadedBatches.load() > BatchesBefore, bParallel) << Mode;
    }
}
