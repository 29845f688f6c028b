// Cost of the thrust-authority audit of one physics step (the budget is 50 us, 1 % of the 5 ms step): a diagonal
// stick inside the pitch range, where the audit works out four independent splits, and full roll with pitch at the
// limit, where it stops after the roll check. The thrusters' own step fills the state the audit reads.
#include "Drovane/Dynamics/Vehicle/KorvathVehicleModel.h"
#include "Drovane/Rcs/KorvathRcsFlightCommand.h"
#include "Drovane/Rcs/KorvathRcsSystem.h"
#include "Drovane/Vehicle/SelfTest/KorvathRcsAuthorityAudit.h"

#include <benchmark/benchmark.h>

namespace
{
void RunAudit(benchmark::State& Bench, double Roll, double Pitch)
{
    FKorvathVehicleModel Model;
    Model.Configuration.CargoMass = 400.0;
    Model.Configuration.CargoOffsetY = 0.5;
    FKorvathRcsSystem Rcs;
    Rcs.Settings.Installed = true;
    Rcs.Reset();
    Rcs.WriteMassToConfiguration(Model.Configuration);
    FKorvathRcsFlightCommand Command;
    Command.Flying = true;
    Command.Collective = 0.6;
    Command.Roll = Roll;
    Command.Pitch = Pitch;
    const double Dt = static_cast<double>(0.005f);
    (void)Rcs.Step(Dt, Model, FKorvathChassisState(), Command, false);

    FKorvathRcsAuthorityStep Step;
    Step.Configuration = &Model.Configuration;
    Step.Settings = &Rcs.Settings;
    Step.State = &Rcs.State;
    Step.Command = &Command;
    Step.Dt = Dt;
    FKorvathRcsAuthorityAudit Audit;
    for (auto _ : Bench)
    {
        AuditKorvathRcsAuthorityStep(Audit, Step);
        benchmark::DoNotOptimize(Audit);
    }
    Bench.counters["failures"] = Audit.Failures;
    Bench.counters["limited"] = Audit.LimitedSamples;
}

void AuditInsideThePitchRange(benchmark::State& Bench)
{
    RunAudit(Bench, 0.35, -0.4);
}

void AuditAtFullRollAndPitchLimit(benchmark::State& Bench)
{
    RunAudit(Bench, 1.0, 1.0);
}
} // namespace

BENCHMARK(AuditInsideThePitchRange)->Unit(benchmark::kMicrosecond);
BENCHMARK(AuditAtFullRollAndPitchLimit)->Unit(benchmark::kMicrosecond);
