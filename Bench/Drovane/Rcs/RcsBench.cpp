// Cost of the thruster model: one physics-rate step (0.005 s as the physics thread hands it on, five sub-steps) in
// flight with the stick deflected and centred, and one inertia-compensated vertical split on its own, in the
// ordinary case and where the pitch range clamps the request. Then the automatic roll: an accepted start from a
// hover, and one controller step while braking and while landing.
#include "Drovane/Dynamics/Vehicle/KorvathMassProperties.h"
#include "Drovane/Dynamics/Vehicle/KorvathVehicleModel.h"
#include "Drovane/Rcs/KorvathAutoRollState.h"
#include "Drovane/Rcs/KorvathRcsFlightCommand.h"
#include "Drovane/Rcs/KorvathRcsNozzleLayout.h"
#include "Drovane/Rcs/KorvathRcsPitchAllocation.h"
#include "Drovane/Rcs/KorvathRcsSystem.h"
#include "Drovane/Vehicle/SceneContact/KorvathGroundProbe.h"

#include <cmath>

#include <benchmark/benchmark.h>

namespace
{
struct FInstalledKit
{
    FKorvathVehicleModel Model;
    FKorvathRcsSystem Rcs;

    explicit FInstalledKit(double AirCapacityKg = 100.0)
    {
        Rcs.Settings.Installed = true;
        Rcs.Settings.AirCapacityKg = AirCapacityKg;
        Rcs.Reset();
        Rcs.WriteMassToConfiguration(Model.Configuration);
    }
};

void RunStep(benchmark::State& Bench, double Roll, double Pitch)
{
    FInstalledKit Kit;
    FKorvathRcsFlightCommand Command;
    Command.Flying = true;
    Command.Collective = 0.6;
    Command.Roll = Roll;
    Command.Pitch = Pitch;
    FKorvathChassisState Chassis;
    Chassis.AngularVelocity = {0.2, -0.1, 0.05};
    const FKorvathRcsState Full = Kit.Rcs.State;
    const double Dt = static_cast<double>(0.005f);
    for (auto _ : Bench)
    {
        // A full tank every step, so that the thrust never runs out however long the run.
        Kit.Rcs.State.AirKg = Full.AirKg;
        benchmark::DoNotOptimize(Kit.Rcs.Step(Dt, Kit.Model, Chassis, Command, false));
    }
}

void StepStickDeflected(benchmark::State& Bench)
{
    RunStep(Bench, 0.3, 0.5);
}

void StepStickCentred(benchmark::State& Bench)
{
    RunStep(Bench, 0.0, 0.0);
}

void RunSplit(benchmark::State& Bench, double Collective, double Roll, double Pitch, double Authority)
{
    const FInstalledKit Kit;
    const FKorvathMassProperties Mass = ComputeMassProperties(Kit.Model.Configuration);
    const FKorvathRcsNozzleLayout Layout = ComputeRcsNozzleLayout(Kit.Model.Configuration);
    for (auto _ : Bench)
    {
        benchmark::DoNotOptimize(SolveRcsPitchCompensated(Collective, Roll, Pitch, Authority, Mass, Layout));
    }
}

void CompensatedSplit(benchmark::State& Bench)
{
    RunSplit(Bench, 0.6, 0.3, 0.5, 1.0);
}

void CompensatedSplitClamped(benchmark::State& Bench)
{
    RunSplit(Bench, 1.0, 0.0, 1.0, 2.0);
}
// A body 2 m over level ground, rolled by Degrees and turning at RollRate rad/s.
FKorvathChassisState RollingChassis(double Degrees, double RollRate)
{
    const double A = Degrees * 3.14159265358979323846 / 180.0;
    FKorvathChassisState Chassis;
    Chassis.Position = {0.0, 0.0, 2.0};
    Chassis.Rotation.Rows[1] = {0.0, std::cos(A), std::sin(A)};
    Chassis.Rotation.Rows[2] = {0.0, -std::sin(A), std::cos(A)};
    Chassis.AngularVelocity = {RollRate, 0.02, 0.0};
    Chassis.LinearVelocity = {1.0, 0.0, -1.5};
    return Chassis;
}

FKorvathGroundProbe LevelGround()
{
    FKorvathGroundProbe Probe;
    Probe.bValid = true;
    return Probe;
}

void AutoRollStart(benchmark::State& Bench)
{
    const FInstalledKit Kit(250.0);
    const FKorvathChassisState Chassis = RollingChassis(0.0, 0.0);
    const FKorvathGroundProbe Probe = LevelGround();
    for (auto _ : Bench)
    {
        FKorvathAutoRollState Roll;
        benchmark::DoNotOptimize(
            Roll.Start(true, Kit.Model.Configuration, Kit.Rcs, Kit.Rcs.State, Chassis, 4, 1.0, Probe));
        benchmark::DoNotOptimize(Roll);
    }
}

void RunAutoRollStep(benchmark::State& Bench, std::int32_t Phase, double Travel, double RollRate)
{
    const FInstalledKit Kit(250.0);
    const FKorvathChassisState Chassis = RollingChassis(Travel, RollRate);
    const FKorvathGroundProbe Probe = LevelGround();
    FKorvathAutoRollState Running;
    Running.Phase = Phase;
    Running.StartSeconds = 0.0;
    Running.TravelDegrees = Travel;
    Running.RollAngleDegrees = std::remainder(Travel, 360.0);
    Running.Airborne = true;
    Running.RollComplete = Travel >= 360.0;
    for (auto _ : Bench)
    {
        FKorvathAutoRollState Roll = Running;
        benchmark::DoNotOptimize(
            Roll.Step(Kit.Model.Configuration, Kit.Rcs, Kit.Rcs.State, Chassis, 0, 2.0, 0.005, Probe));
        benchmark::DoNotOptimize(Roll);
    }
}

void AutoRollStepBraking(benchmark::State& Bench)
{
    RunAutoRollStep(Bench, 8, 290.0, 3.0);
}

void AutoRollStepLanding(benchmark::State& Bench)
{
    RunAutoRollStep(Bench, 11, 360.2, 0.1);
}
} // namespace

BENCHMARK(StepStickDeflected)->Unit(benchmark::kMicrosecond);
BENCHMARK(StepStickCentred)->Unit(benchmark::kMicrosecond);
BENCHMARK(CompensatedSplit)->Unit(benchmark::kMicrosecond);
BENCHMARK(CompensatedSplitClamped)->Unit(benchmark::kMicrosecond);
BENCHMARK(AutoRollStart)->Unit(benchmark::kMicrosecond);
BENCHMARK(AutoRollStepBraking)->Unit(benchmark::kMicrosecond);
BENCHMARK(AutoRollStepLanding)->Unit(benchmark::kMicrosecond);
