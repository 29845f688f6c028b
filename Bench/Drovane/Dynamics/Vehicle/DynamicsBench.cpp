// Cost of one vehicle model step at the physics rate (0.005 s, four substeps), serial: on the built-in test
// ground standing still and rolling at 15 m/s over flat ground and over the corrugations, and on the exhibition
// course surface standing at its first recovery point and rolling along the road from there. Also the four axle
// linkage poses a substep asks for at once (both axles' rate poses), solved side by side and one by one.
#include "Drovane/Course/KorvathCourseSurface.h"
#include "Drovane/Course/KorvathRecoveryPoint.h"
#include "Drovane/Dynamics/Vehicle/KorvathAxleLinkage.h"
#include "Drovane/Dynamics/Vehicle/KorvathVehicleModel.h"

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

// Four poses near the design height, a little apart every iteration so that nothing is remembered.
void FillRateRequests(FKorvathLinkageRequest (&Requests)[4], int Iteration)
{
    const double Shift = 1e-6 * (Iteration % 4096);
    for (int A = 0; A < 2; ++A)
    {
        Requests[2 * A] = {A, 0.105 + Shift + 0.0005 * 0.3, 0.01 + 0.0005 * 0.2};
        Requests[2 * A + 1] = {A, 0.105 + Shift - 0.0005 * 0.3, 0.01 - 0.0005 * 0.2};
    }
}

// Solves a substep's four rate poses with Solve(Configuration, Requests, Poses) every iteration.
template <typename FSolve> void RunAxleRatePoses(benchmark::State& Bench, FSolve&& Solve)
{
    const FKorvathVehicleConfiguration C;
    FKorvathLinkageRequest Requests[4];
    FKorvathAxleLinkage Poses[4];
    int Iteration = 0;
    for (auto _ : Bench)
    {
        FillRateRequests(Requests, Iteration++);
        Solve(C, Requests, Poses);
        benchmark::DoNotOptimize(Poses);
    }
}

void AxleRatePosesTogether(benchmark::State& Bench)
{
    RunAxleRatePoses(Bench, [](const FKorvathVehicleConfiguration& C, FKorvathLinkageRequest(&Requests)[4],
                               FKorvathAxleLinkage(&Poses)[4]) { SolveAxleLinkages(C, Requests, Poses); });
}

void AxleRatePosesOneByOne(benchmark::State& Bench)
{
    RunAxleRatePoses(
        Bench,
        [](const FKorvathVehicleConfiguration& C, FKorvathLinkageRequest(&Requests)[4], FKorvathAxleLinkage(&Poses)[4])
        {
            for (int I = 0; I < 4; ++I)
            {
                Poses[I] = SolveAxleLinkage(C, Requests[I].AxleIndex, Requests[I].Heave, Requests[I].Roll);
            }
        });
}
} // namespace

BENCHMARK(AxleRatePosesTogether);
BENCHMARK(AxleRatePosesOneByOne);
BENCHMARK(TestGroundStanding)->Unit(benchmark::kMicrosecond);
BENCHMARK(TestGroundRollingFlat)->Unit(benchmark::kMicrosecond);
BENCHMARK(TestGroundRollingCorrugations)->Unit(benchmark::kMicrosecond);
BENCHMARK(ExhibitionStanding)->Unit(benchmark::kMicrosecond);
BENCHMARK(ExhibitionRolling)->Unit(benchmark::kMicrosecond);
