// The measured loop shared by the model-step benchmarks: a chassis driven kinematically over the ground while the
// model steps at the physics rate, with the real-time factor reported.
#pragma once

#include "Drovane/Course/KorvathCourseLayout.h"
#include "Drovane/Course/KorvathCourseSurface.h"
#include "Drovane/Course/KorvathSurfaceQueries.h"
#include "Drovane/Dynamics/Vehicle/KorvathVehicleModel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

// The exhibition surface, built once for the whole run; the build itself is not measured.
inline const FKorvathCourseSurface& ExhibitionSurface()
{
    static const FKorvathCourseSurface* Surface = []
    {
        auto* Built = new FKorvathCourseSurface();
        BuildCourseSurface(*Built, GetExhibitionLayout());
        return Built;
    }();
    return *Surface;
}

constexpr double ModelStepSeconds = 0.005;
constexpr double ModelStepRideHeight = 0.925; // m, chassis reference point above the ground at rest

// The chassis moves at Speed (m/s) along Heading (rad) from Start for Span metres, then starts over. On a course
// it rises and falls with the road under it (the heights are found before the measured loop); on the test ground
// it keeps the height of Start. Every step is given WheelGround (may be null). 200 unmeasured steps settle the model
// first.
inline void RunModelSteps(benchmark::State& Bench, FKorvathVehicleModel& Model, const FKorvathCourseVector& Start,
                          double Heading, double Speed, double Span, IKorvathWheelGround* WheelGround = nullptr)
{
    FKorvathChassisState Chassis;
    Chassis.Position = Start + FKorvathCourseVector{0.0, 0.0, ModelStepRideHeight};
    Chassis.Rotation.Rows[0] = {std::cos(Heading), std::sin(Heading), 0.0};
    Chassis.Rotation.Rows[1] = {-std::sin(Heading), std::cos(Heading), 0.0};
    Chassis.LinearVelocity = Chassis.Rotation.Rows[0] * Speed;
    const FKorvathCourseVector Origin = Chassis.Position;
    FKorvathDriverInput Input;
    Input.Throttle = Speed > 0.0 ? 0.3 : 0.0;
    Input.Brake = Speed > 0.0 ? 0.0 : 1.0;
    for (int Warm = 0; Warm < 200; ++Warm)
    {
        Model.Step(ModelStepSeconds, Chassis, Input, WheelGround);
    }
    // One position per step of a pass, so that the loop itself samples nothing.
    std::vector<FKorvathCourseVector> Positions;
    const double StartGround = Model.World != nullptr
                                   ? SampleCourseSurface(*Model.World, Start.X, Start.Y, Start.Z + 2.0).Height
                                   : Start.Z; // m
    double Ground = StartGround;              // m, road height under the previous position
    for (double Travelled = 0.0; Positions.empty() || Travelled <= Span; Travelled += Speed * ModelStepSeconds)
    {
        FKorvathCourseVector P = Origin + Chassis.Rotation.Rows[0] * Travelled;
        if (Model.World != nullptr)
        {
            // The road's rise since Start, so that Start itself keeps the height given.
            Ground = SampleCourseSurface(*Model.World, P.X, P.Y, Ground + 2.0).Height;
            P.Z = Origin.Z + (Ground - StartGround);
        }
        Positions.push_back(P);
        if (Speed <= 0.0)
        {
            break;
        }
    }
    std::size_t Index = 0;
    for (auto _ : Bench)
    {
        benchmark::DoNotOptimize(Model.Step(ModelStepSeconds, Chassis, Input, WheelGround));
        Index = Index + 1 == Positions.size() ? 0 : Index + 1;
        Chassis.Position = Positions[Index];
    }
    Bench.counters["real_time_factor"] =
        benchmark::Counter(ModelStepSeconds * static_cast<double>(Bench.iterations()), benchmark::Counter::kIsRate);
}
