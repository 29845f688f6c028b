// Cost of one vehicle model step at the physics rate (0.005 s, four substeps), serial: on the built-in test
// ground standing still and rolling at 15 m/s over flat ground and over the corrugations, and on the exhibition
// course surface standing at its first recovery point and rolling along the road from there.
#include "Drovane/Course/KorvathCourseSurface.h"
#include "Drovane/Course/KorvathRecoveryPoint.h"
#include "Drovane/Dynamics/KorvathVehicleModel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr double Dt = 0.005;
constexpr double RideHeight = 0.925; // m, chassis reference point above the ground at rest

// Built once for the whole run; the build itself is not measured.
const FKorvathCourseSurface& ExhibitionSurface()
{
    static const FKorvathCourseSurface* Surface = []
    {
        auto* Built = new FKorvathCourseSurface();
        BuildCourseSurface(*Built, GetExhibitionLayout());
        return Built;
    }();
    return *Surface;
}

// The chassis moves kinematically at Speed (m/s) along Heading (rad) from Start for Span metres, then
// starts over; the model sees a fixed ride height over the ground at Start.
void RunStep(benchmark::State& Bench, const FKorvathCourseSurface* World, const FKorvathCourseVector& Start,
             double Heading, double Speed, double Span)
{
    FKorvathVehicleModel Model;
    Model.World = World;
    FKorvathChassisState Chassis;
    Chassis.Position = Start + FKorvathCourseVector{0.0, 0.0, RideHeight};
    Chassis.Rotation.Rows[0] = {std::cos(Heading), std::sin(Heading), 0.0};
    Chassis.Rotation.Rows[1] = {-std::sin(Heading), std::cos(Heading), 0.0};
    Chassis.LinearVelocity = Chassis.Rotation.Rows[0] * Speed;
    const FKorvathCourseVector Origin = Chassis.Position;
    FKorvathDriverInput Input;
    Input.Throttle = Speed > 0.0 ? 0.3 : 0.0;
    Input.Brake = Speed > 0.0 ? 0.0 : 1.0;
    for (int Warm = 0; Warm < 200; ++Warm)
    {
        Model.Step(Dt, Chassis, Input);
    }
    double Travelled = 0.0;
    for (auto _ : Bench)
    {
        benchmark::DoNotOptimize(Model.Step(Dt, Chassis, Input));
        Travelled += Speed * Dt;
        if (Travelled > Span)
        {
            Travelled = 0.0;
        }
        Chassis.Position = Origin + Chassis.LinearVelocity * (Travelled / std::max(Speed, 1e-9));
    }
    Bench.counters["real_time_factor"] =
        benchmark::Counter(Dt * static_cast<double>(Bench.iterations()), benchmark::Counter::kIsRate);
}

void TestGroundStanding(benchmark::State& Bench)
{
    RunStep(Bench, nullptr, {100.0, 0.0, 0.0}, 0.0, 0.0, 0.0);
}

void TestGroundRollingFlat(benchmark::State& Bench)
{
    RunStep(Bench, nullptr, {-80.0, 40.0, 0.0}, 0.0, 15.0, 220.0);
}

void TestGroundRollingCorrugations(benchmark::State& Bench)
{
    RunStep(Bench, nullptr, {25.0, 14.0, 0.0}, 0.0, 15.0, 45.0);
}

void ExhibitionStanding(benchmark::State& Bench)
{
    const FKorvathRecoveryPoint& Point = GetCourseRecoveryPoints(GetExhibitionLayout()).front();
    RunStep(Bench, &ExhibitionSurface(), {Point.X, Point.Y, Point.Z}, Point.YawDegrees * 3.141592653589793 / 180.0, 0.0,
            0.0);
}

void ExhibitionRolling(benchmark::State& Bench)
{
    const FKorvathRecoveryPoint& Point = GetCourseRecoveryPoints(GetExhibitionLayout()).front();
    RunStep(Bench, &ExhibitionSurface(), {Point.X, Point.Y, Point.Z}, Point.YawDegrees * 3.141592653589793 / 180.0,
            10.0, 20.0);
}
} // namespace

BENCHMARK(TestGroundStanding)->Unit(benchmark::kMicrosecond);
BENCHMARK(TestGroundRollingFlat)->Unit(benchmark::kMicrosecond);
BENCHMARK(TestGroundRollingCorrugations)->Unit(benchmark::kMicrosecond);
BENCHMARK(ExhibitionStanding)->Unit(benchmark::kMicrosecond);
BENCHMARK(ExhibitionRolling)->Unit(benchmark::kMicrosecond);
