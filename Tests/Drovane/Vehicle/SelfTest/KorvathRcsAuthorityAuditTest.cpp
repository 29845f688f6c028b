#include "Drovane/Vehicle/SelfTest/KorvathRcsAuthorityAudit.h"

#include "Drovane/Rcs/KorvathRcsPitchAllocation.h"
#include "Drovane/Rcs/KorvathRcsSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
struct FVehicleCase
{
    const char* Name;
    double CargoMass;    // kg
    double CargoOffsetY; // m
    double RoofMass;     // kg
    double Wheelbase;    // m
};

// The kit installed with a full tank, its masses written into the configuration as the physics step does.
FKorvathVehicleConfiguration MakeVehicle(const FVehicleCase& Case)
{
    FKorvathVehicleConfiguration Configuration;
    Configuration.CargoMass = Case.CargoMass;
    Configuration.CargoOffsetY = Case.CargoOffsetY;
    Configuration.RoofMass = Case.RoofMass;
    Configuration.Wheelbase = Case.Wheelbase;
    FKorvathRcsSystem Rcs;
    Rcs.Settings.Installed = true;
    Rcs.Reset();
    Rcs.WriteMassToConfiguration(Configuration);
    return Configuration;
}

// The centred vehicle and ones whose centre of mass sits off the nozzles' middle, where the split's correction
// matters.
constexpr FVehicleCase Vehicles[] = {
    {"centred", 0.0, 0.0, 0.0, 2.9},
    {"loaded to the right", 400.0, 0.5, 60.0, 2.9},
    {"loaded to the left on a short base", 250.0, -0.45, 0.0, 2.6},
    {"long base with a roof load", 0.0, 0.0, 150.0, 3.2},
};
constexpr double Collectives[] = {0.2, 0.55, 1.0};
constexpr double Deflections[] = {-1.0, -0.7, -0.35, -0.05, 0.0, 0.1, 0.35, 0.8, 1.0};

double RollOf(const FKorvathRcsNozzleLayout& Layout, const FKorvathMassProperties& Mass,
              const FKorvathRcsVerticalFractions& Fractions)
{
    return ComputeVerticalSplitAngularAcceleration(Layout, Mass, Fractions).X;
}
} // namespace

// The audit's split is worked out apart from the thrusters' code: it must give the thrusters' plain roll split to
// 1e-8 for every load, collective and deflection, so that a split fault shows as an audit failure and nothing else.
TEST(KorvathRcsAuthorityAudit, SplitMatchesTheThrustersRollSplit)
{
    for (const FVehicleCase& Vehicle : Vehicles)
    {
        const FKorvathVehicleConfiguration Configuration = MakeVehicle(Vehicle);
        const FKorvathMassProperties Mass = ComputeMassProperties(Configuration);
        const FKorvathRcsNozzleLayout Layout = ComputeRcsNozzleLayout(Configuration);
        for (const double C : Collectives)
        {
            for (const double X : Deflections)
            {
                bool bSaturated = false;
                const FKorvathRcsVerticalFractions Thrusters = SolveRcsDirectSplit(C, X, 0.0, Mass, Layout, bSaturated);
                const FKorvathRcsVerticalFractions Audit = ComputeAuditVerticalSplit(C, Mass, Layout, X);
                for (std::size_t Nozzle = 0; Nozzle < 4; ++Nozzle)
                {
                    EXPECT_NEAR(Audit[Nozzle], Thrusters[Nozzle], 1e-8)
                        << Vehicle.Name << ", collective " << C << ", roll " << X << ", nozzle " << Nozzle;
                }
            }
        }
    }
}

// The inertia-compensated allocation keeps the roll acceleration of the plain split and adds, in pitch, the
// authority's share of the roll-acceleration span of the same deflection, to 1e-8 per newton, wherever it is not at
// its limit: the relation the audit holds every flying step to.
TEST(KorvathRcsAuthorityAudit, CompensatedAllocationAddsTheAuthoritysShareOfTheRollSpan)
{
    constexpr double Authorities[] = {0.5, 1.0, 2.0};
    constexpr double Pitches[] = {-1.0, -0.4, 0.25, 0.6};
    constexpr double Rolls[] = {-0.35, 0.0, 0.5};
    std::int32_t Judged = 0;
    for (const FVehicleCase& Vehicle : Vehicles)
    {
        const FKorvathVehicleConfiguration Configuration = MakeVehicle(Vehicle);
        const FKorvathMassProperties Mass = ComputeMassProperties(Configuration);
        const FKorvathRcsNozzleLayout Layout = ComputeRcsNozzleLayout(Configuration);
        for (const double A : Authorities)
        {
            for (const double P : Pitches)
            {
                for (const double R : Rolls)
                {
                    const double C = 0.55;
                    const FKorvathRcsPitchAllocation Allocation = SolveRcsPitchCompensated(C, R, P, A, Mass, Layout);
                    if (Allocation.bPitchLimited)
                    {
                        continue;
                    }
                    ++Judged;
                    const std::string Case = std::string(Vehicle.Name) + ", authority " + std::to_string(A) +
                                             ", pitch " + std::to_string(P) + ", roll " + std::to_string(R);
                    const FKorvathCourseVector Reference = ComputeVerticalSplitAngularAcceleration(
                        Layout, Mass, ComputeAuditVerticalSplit(C, Mass, Layout, R));
                    const FKorvathCourseVector Obtained =
                        ComputeVerticalSplitAngularAcceleration(Layout, Mass, Allocation.Fractions);
                    const double Span =
                        std::abs(RollOf(Layout, Mass, ComputeAuditVerticalSplit(C, Mass, Layout, std::abs(P))) -
                                 RollOf(Layout, Mass, ComputeAuditVerticalSplit(C, Mass, Layout, -std::abs(P))));
                    EXPECT_NEAR(Obtained.X, Reference.X, 1e-8) << Case;
                    EXPECT_NEAR(Obtained.Y - Reference.Y, std::copysign(1.0, P) * A * Span * 0.5, 1e-8) << Case;
                }
            }
        }
    }
    // Most cases lie inside the reachable range; a table that the limit swallowed whole would test nothing.
    EXPECT_GT(Judged, 60);
}

// One newton on each vertical nozzle in turn gives the per-newton acceleration the allocation is built on.
TEST(KorvathRcsAuthorityAudit, AccelerationOfOneNewtonPerNozzleIsTheAllocationsColumn)
{
    const FKorvathVehicleConfiguration Configuration = MakeVehicle(Vehicles[1]);
    const FKorvathMassProperties Mass = ComputeMassProperties(Configuration);
    const FKorvathRcsNozzleLayout Layout = ComputeRcsNozzleLayout(Configuration);
    const auto Columns = ComputeRcsVerticalAccelerations(Mass, Layout);
    for (std::size_t Nozzle = 0; Nozzle < 4; ++Nozzle)
    {
        FKorvathRcsVerticalFractions One = {};
        One[Nozzle] = 1.0;
        const FKorvathCourseVector A = ComputeVerticalSplitAngularAcceleration(Layout, Mass, One);
        EXPECT_DOUBLE_EQ(A.X, Columns[Nozzle].X) << Nozzle;
        EXPECT_DOUBLE_EQ(A.Y, Columns[Nozzle].Y) << Nozzle;
        EXPECT_DOUBLE_EQ(A.Z, Columns[Nozzle].Z) << Nozzle;
    }
}

namespace
{
// A step whose targets are the compensated allocation itself, at rest (no flow), with the forces of the targets.
struct FAuditFixture
{
    FKorvathVehicleConfiguration Configuration = MakeVehicle(Vehicles[1]);
    FKorvathRcsSettings Settings;
    FKorvathRcsState State;
    FKorvathRcsFlightCommand Command;

    FAuditFixture(double Roll, double Pitch, double Authority)
    {
        Settings.Installed = true;
        Settings.PitchAuthority = Authority;
        Command.Flying = true;
        Command.Collective = 0.6;
        Command.Roll = Roll;
        Command.Pitch = Pitch;
        State.AirKg = Configuration.RcsAirMass;
        State.FlowKgS = 0.0;
        const FKorvathRcsPitchAllocation Allocation =
            SolveRcsPitchCompensated(Command.Collective, Roll, Pitch, Authority, ComputeMassProperties(Configuration),
                                     ComputeRcsNozzleLayout(Configuration));
        State.bPitchLimited = Allocation.bPitchLimited;
        State.PitchRequestedRadSS = Allocation.Requested * Settings.VerticalThrustN;
        for (std::size_t Nozzle = 0; Nozzle < 4; ++Nozzle)
        {
            State.NozzleTargets[Nozzle] = Allocation.Fractions[Nozzle];
            State.NozzleValves[Nozzle] = Allocation.Fractions[Nozzle];
            State.NozzleForcesN[Nozzle] = Allocation.Fractions[Nozzle] * Settings.VerticalThrustN;
        }
    }

    FKorvathRcsAuthorityAudit Audit() const
    {
        FKorvathRcsAuthorityAudit Out;
        FKorvathRcsAuthorityStep Step;
        Step.Configuration = &Configuration;
        Step.Settings = &Settings;
        Step.State = &State;
        Step.Command = &Command;
        Step.Dt = 0.005;
        AuditKorvathRcsAuthorityStep(Out, Step);
        return Out;
    }
};
} // namespace

// What the thrusters did right passes; each way of doing it wrong is a failure or an error the verdict sees.
TEST(KorvathRcsAuthorityAudit, StepFindsEachKindOfFault)
{
    {
        const FKorvathRcsAuthorityAudit Audit = FAuditFixture(0.35, -0.4, 1.0).Audit();
        EXPECT_EQ(Audit.Samples, 1);
        EXPECT_EQ(Audit.Failures, 0);
        EXPECT_EQ(Audit.LimitedSamples, 0);
        EXPECT_LT(Audit.MaximumRollErrorPerN, 1e-8);
        EXPECT_LT(Audit.MaximumPitchErrorPerN, 1e-8);
    }
    {
        // A centred stick is not audited.
        FAuditFixture Centred(0.0, 0.0, 1.0);
        EXPECT_EQ(Centred.Audit().Samples, 0);
    }
    {
        // Full left roll: the left bank still pushing.
        FAuditFixture LeftOpen(-1.0, 0.0, 1.0);
        LeftOpen.State.NozzleForcesN[2] = 12.5;
        const FKorvathRcsAuthorityAudit Audit = LeftOpen.Audit();
        EXPECT_EQ(Audit.Failures, 1);
        EXPECT_EQ(Audit.OppositeBankForceN, 12.5);
    }
    {
        // A target out of range, and a total above four times the collective.
        FAuditFixture Over(0.2, 0.0, 1.0);
        Over.State.NozzleTargets[5] = 1.001;
        Over.State.NozzleTargets[0] += 4.0 * Over.Command.Collective;
        EXPECT_EQ(Over.Audit().Failures, 3);
    }
    {
        // A shifted split: the roll acceleration moves off the plain split's.
        FAuditFixture Shifted(0.35, 0.0, 1.0);
        Shifted.State.NozzleTargets[1] += 0.01;
        EXPECT_GT(Shifted.Audit().MaximumRollErrorPerN, 1e-8);
    }
    {
        // Pitch obtained with the wrong authority.
        FAuditFixture Weak(0.0, 0.5, 1.0);
        Weak.Settings.PitchAuthority = 0.5;
        EXPECT_GT(Weak.Audit().MaximumPitchErrorPerN, 1e-8);
    }
    {
        // No authority and no roll: any pitch request is a fault.
        FAuditFixture Zero(0.0, 0.5, 0.0);
        EXPECT_EQ(Zero.Audit().Failures, 0);
        Zero.State.PitchRequestedRadSS = 0.1;
        EXPECT_EQ(Zero.Audit().Failures, 1);
    }
    {
        // At the limit the pitch is not judged, only counted.
        FAuditFixture Limited(1.0, 1.0, 2.0);
        ASSERT_TRUE(Limited.State.bPitchLimited);
        const FKorvathRcsAuthorityAudit Audit = Limited.Audit();
        EXPECT_EQ(Audit.LimitedSamples, 1);
        EXPECT_EQ(Audit.MaximumPitchErrorPerN, 0.0);
    }
}
