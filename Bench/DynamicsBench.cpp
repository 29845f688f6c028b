// Cost of one vehicle model step at the physics rate (0.005 s, four substeps), serial: on the built-in test
// ground standing still and rolling at 15 m/s over flat ground and over the corrugations, and on the exhibition
// course surface standing at its first recovery point and rolling along the road from there.
#include "Drovane/Course/KorvathCourseSurface.h"
#include "Drovane/Course/KorvathRecoveryPoint.h"
#include "Drovane/Dynamics/KorvathVehicleModel.h"

#include "ModelStepRun.h"

#include <benchmark/benchmark.h>

namespace
{

// World null: the built-in test ground.
void RunStep(benchmark::State& Bench, const FKorvathCourseSurface* World, const FKorvathCourseVector& Start,
             double Heading, double Speed, double Span)
{
    FKorvathVehicleModel Model;
    Model.World = World;
    RunModelSteps(Bench, Model, Start, Heading, Speed, Span);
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
