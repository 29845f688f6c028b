// Cost of the thruster model: one physics-rate step (0.005 s as the physics thread hands it on, five sub-steps) in
// flight with the stick deflected and centred, and one inertia-compensated vertical split on its own, in the
// ordinary case and where the pitch range clamps the request.
#include "Drovane/Dynamics/Vehicle/KorvathMassProperties.h"
#include "Drovane/Dynamics/Vehicle/KorvathVehicleModel.h"
#include "Drovane/Rcs/KorvathRcsFlightCommand.h"
#include "Drovane/Rcs/KorvathRcsNozzleLayout.h"
#include "Drovane/Rcs/KorvathRcsPitchAllocation.h"
#include "Drovane/Rcs/KorvathRcsSystem.h"

#include <benchmark/benchmark.h>

namespace
{
struct FInstalledKit
{
    FKorvathVehicleModel Model;
    FKorvathRcsSystem Rcs;

    FInstalledKit()
    {
        Rcs.Settings.Installed = true;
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
} // namespace

BENCHMARK(StepStickDeflected)->Unit(benchmark::kMicrosecond);
BENCHMARK(StepStickCentred)->Unit(benchmark::kMicrosecond);
BENCHMARK(CompensatedSplit)->Unit(benchmark::kMicrosecond);
BENCHMARK(CompensatedSplitClamped)->Unit(benchmark::kMicrosecond);
