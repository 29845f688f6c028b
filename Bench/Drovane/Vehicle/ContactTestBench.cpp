// Cost of the contact self-tests' physics-thread work: one step's measurement after the launch (the energy audit,
// the tyre envelope, the counters and the physics row) and one 20 Hz probe of the four tyres against course
// section 15, with the vehicle standing on the section's road near its start, moving 10 cm between probes.
#include "Drovane/Course/KorvathCourseLayout.h"
#include "Drovane/Course/KorvathSurfaceQueries.h"
#include "Drovane/Dynamics/Vehicle/KorvathVehicleModel.h"
#include "Drovane/Vehicle/KorvathContactTestState.h"
#include "Drovane/Vehicle/SelfTest/KorvathCourseEntryEdge.h"

#include <benchmark/benchmark.h>

namespace
{
// Row texts are emptied, keeping their storage, once they pass this size (characters).
constexpr std::size_t RowsKept = 2000000;

// Fixture shared by both benchmarks. The constructor order matters: the surface must be built
// before the edge lookup and height sample read it, and the model must be reset before its state
// is copied, because the wheel's LocalPosition.Z sets the chassis height.
struct FContactScene
{
    FKorvathCourseSurface Surface;
    FKorvathVehicleConfiguration Configuration;
    FKorvathVehicleState State;
    FKorvathChassisState Chassis;
    FKorvathCourseVector Tangent;

    FContactScene()
    {
        BuildCourseSurface(Surface, GetObstacleCourseLayout());
        FKorvathVehicleModel Model;
        Model.Configuration = Configuration;
        Model.Reset();
        State = Model.State;
        State.SimulatedTime = 6.0;
        State.EngineSpeed = 90.0;
        for (FKorvathWheelState& Wheel : State.Wheels)
        {
            Wheel.Load = 4500.0;
            Wheel.bInContact = true;
            Wheel.AngularSpeed = 4.6;
        }
        const FKorvathCourseEntryEdge Edge = LocateCourseEntryEdge(Surface, 15, 1.0, -1.0);
        Tangent = Edge.Tangent;
        // Stands 1.5 m along the tangent from the edge's centreline point; the probe benchmark
        // adds up to 0.9 m more.
        const FKorvathCourseVector Point = Edge.CenterlinePoint + Edge.Tangent * 1.5;
        const double Top = SampleCourseSurface(Surface, Point.X, Point.Y, Edge.TopHeight + 0.5).Height;
        // The tyres 2 cm into the road.
        Chassis.Position = {Point.X, Point.Y, Top + Configuration.Radius - 0.02 - State.Wheels[0].LocalPosition.Z};
        // The second row is the tangent turned 90 degrees in the XY plane: (0, 1, 0) gives (-1, 0,
        // 0). The three rows are orthonormal only while Tangent is a horizontal unit vector.
        Chassis.Rotation.Rows[0] = Tangent;
        Chassis.Rotation.Rows[1] = {-Tangent.Y, Tangent.X, 0.0};
        Chassis.Rotation.Rows[2] = {0.0, 0.0, 1.0};
        Chassis.LinearVelocity = Tangent * 2.0;
        Chassis.AngularVelocity = {0.01, -0.02, 0.03};
    }
};

FContactScene& Scene()
{
    // Built on the first call, which both benchmarks make before their timed loop, and kept for
    // later runs. The reference is mutable, so a change made by one benchmark would carry into the
    // next.
    static FContactScene Built;
    return Built;
}

void ContactMeasurementStep(benchmark::State& Bench)
{
    FContactScene& S = Scene();
    FKorvathContactTestState Test;
    FKorvathContactRunMeasures Run;
    // The spare 4096 characters let the step that crosses RowsKept append without reallocating,
    // provided it writes no more than that.
    Run.PhysicsRows.reserve(RowsKept + 4096);
    // Puts the wall plane 5 m beyond the chassis, measured along WallDirection.
    Test.WallPlaneOffset = Dot(S.Chassis.Position, Test.WallDirection) + 5.0;
    Test.BeginStep(S.Configuration, S.State.Wheels, S.Chassis, S.State.SimulatedTime);
    Test.StartEnergyAudit(S.Configuration, S.State, S.Chassis, FKorvathRcsState(), S.Chassis.LinearVelocity,
                          S.State.SimulatedTime, Run);
    for (auto _ : Bench)
    {
        // State, pose and time are the same in every iteration, so the loop repeats one step's
        // work and no simulation is timed.
        Test.BeginStep(S.Configuration, S.State.Wheels, S.Chassis, S.State.SimulatedTime);
        Test.MeasureStep(S.Configuration, S.State, S.Chassis, FKorvathRcsState(), Run);
        if (Run.PhysicsRows.size() > RowsKept)
        {
            Run.PhysicsRows.clear();
        }
    }
    benchmark::DoNotOptimize(Run.PeakEnergy);
}

void CourseProbeOfFourWheels(benchmark::State& Bench)
{
    FContactScene& S = Scene();
    FKorvathContactTestState Test;
    Test.bCourseEntry = true;
    Test.bSeeded = true;
    Test.CoursePoseRows.reserve(RowsKept + 4096);
    Test.CourseVolumeRows.reserve(RowsKept + 4096);
    double Time = 1.0;
    std::int32_t Step = 0;
    std::int64_t Positive = 0;
    for (auto _ : Bench)
    {
        // Moves a copy, leaving the shared pose unchanged.
        FKorvathChassisState Chassis = S.Chassis;
        // The offset cycles through 0 to 0.9 m: step 13 gives 13 % 10 = 3, so 0.3 m.
        Chassis.Position = Chassis.Position + S.Tangent * (0.1 * (Step % 10));
        Test.ProbeCourseVolume(S.Configuration, S.State.Wheels, Chassis, S.Surface, Time);
        Time += 0.05;
        Step += 1;
        // Either text passing the limit empties both, so neither keeps rows from before the
        // other's reset.
        if (Test.CoursePoseRows.size() > RowsKept || Test.CourseVolumeRows.size() > RowsKept)
        {
            Test.CoursePoseRows.clear();
            Test.CourseVolumeRows.clear();
        }
    }
    Positive = Test.PositiveCourseVolumeSamples;
    // Plain counters: the values left in Test are reported as they stand, not divided by the
    // iteration count.
    Bench.counters["positiveProbes"] = static_cast<double>(Positive);
    Bench.counters["failures"] = static_cast<double>(Test.CourseProbeFailures);
}
} // namespace

BENCHMARK(ContactMeasurementStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(CourseProbeOfFourWheels)->Unit(benchmark::kMicrosecond);
