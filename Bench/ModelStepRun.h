// The measured loop shared by the model-step benchmarks: a chassis driven kinematically over the ground while the
// model steps at the physics rate, with the real-time factor reported.
#pragma once

#include "Drovane/Course/KorvathCourseLayout.h"
#include "Drovane/Course/KorvathCourseSurface.h"
#include "Drovane/Dynamics/KorvathVehicleModel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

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

// The chassis moves at Speed (m/s) along Heading (rad) from Start for Span metres, then starts over; the model
// sees a fixed ride height over the ground at Start. 200 unmeasured steps settle the model first.
inline void RunModelSteps(benchmark::State& Bench, FKorvathVehicleModel& Model, const FKorvathCourseVector& Start,
                          double Heading, double Speed, double Span)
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
        Model.Step(ModelStepSeconds, Chassis, Input);
    }
    double Travelled = 0.0;
    for (auto _ : Bench)
    {
        benchmark::DoNotOptimize(Model.Step(ModelStepSeconds, Chassis, Input));
        Travelled += Speed * ModelStepSeconds;
        if (Travelled > Span)
        {
            Travelled = 0.0;
        }
        Chassis.Position = Origin + Chassis.LinearVelocity * (Travelled / std::max(Speed, 1e-9));
    }
    Bench.counters["real_time_factor"] =
        benchmark::Counter(ModelStepSeconds * static_cast<double>(Bench.iterations()), benchmark::Counter::kIsRate);
}
