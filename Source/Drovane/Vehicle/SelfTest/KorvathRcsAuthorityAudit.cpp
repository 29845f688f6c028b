/*
 * Checks, step by step, that the vertical nozzle targets of the flight controller deliver the roll
 * and pitch the stick asks for. It recomputes a reference split for the roll command alone, turns
 * that and the actual targets into angular accelerations with the same mass and layout, and
 * compares the two. Range, sum and closed-bank violations are counted as failures, while
 * deviations in roll and pitch are kept as running maxima. The audit record accumulates over the
 * steps, and one step can add several failures.
 */
#include "Drovane/Vehicle/SelfTest/KorvathRcsAuthorityAudit.h"

#include "Drovane/Dynamics/Vehicle/KorvathAxleLinkage.h"

#include <algorithm>
#include <cmath>

namespace
{
// A valve target may overshoot 1 by this much from rounding before it counts as out of range.
constexpr double TargetTolerance = 1e-8;
// The four targets may sum this much above 4 x the collective.
constexpr double SumTolerance = 1e-7;
// A stick component below this counts as centred.
constexpr double StickEpsilon = 1e-9;

// Zero counts as positive.
double Sign(double Value)
{
    return Value < 0.0 ? -1.0 : 1.0;
}
} // namespace

// Splits the collective over the four vertical nozzles for a roll-like deflection X from -1 to 1.
// Positive X opens nozzles 0 and 2 and closes 1 and 3. With a centred mass, Collective 0.8 and X
// 0.5 the raw values are 1.2, 0.4, 1.2, 0.4, and dividing by 1.2 gives 1, 0.333, 1, 0.333.
FKorvathRcsVerticalFractions ComputeAuditVerticalSplit(double Collective, const FKorvathMassProperties& Mass,
                                                       const FKorvathRcsNozzleLayout& Layout, double X)
{
    // The centre of mass is expressed as a share of the nozzle lever arms, so those two
    // coordinates must not be zero.
    const double Cx = Mass.CenterOfMass.X / Layout.Nozzles[0].Position.X;
    const double Cy = Mass.CenterOfMass.Y / Layout.Nozzles[1].Position.Y;
    // The correction for an off-centre mass fades out with deflection and is gone at full X, where
    // one bank is shut anyway.
    const double S = 1.0 - std::abs(X);
    FKorvathRcsVerticalFractions W = {
        std::max(0.0, 1.0 + S * (Cx - Cy)) * Collective * (1.0 + X),
        std::max(0.0, 1.0 + S * (Cx + Cy)) * Collective * (1.0 - X),
        std::max(0.0, 1.0 + S * (-Cx - Cy)) * Collective * (1.0 + X),
        std::max(0.0, 1.0 + S * (-Cx + Cy)) * Collective * (1.0 - X),
    };
    // Starting at 1 means values are lowered but not raised. One common divisor keeps their
    // ratios.
    const double Divisor = std::max({1.0, W[0], W[1], W[2], W[3]});
    double Sum = 0.0;
    for (double& Value : W)
    {
        Value /= Divisor;
        Sum += Value;
    }
    // Centred, the raw values add up to 4 x Collective. An off-centre mass can push the sum above
    // that, so all four are scaled back together.
    if (Sum > 4.0 * Collective)
    {
        const double Scale = 4.0 * Collective / Sum;
        for (double& Value : W)
        {
            Value *= Scale;
        }
    }
    return W;
}

// Sums the moments about the centre of mass and solves the inertia tensor for the acceleration. No
// nozzle force in newtons enters and the result is linear in Values, so splits can be compared by
// subtraction.
FKorvathCourseVector ComputeVerticalSplitAngularAcceleration(const FKorvathRcsNozzleLayout& Layout,
                                                             const FKorvathMassProperties& Mass,
                                                             const FKorvathRcsVerticalFractions& Values)
{
    FKorvathCourseVector Moment;
    for (std::int32_t Nozzle = 0; Nozzle < RcsVerticalNozzleCount; ++Nozzle)
    {
        const FKorvathRcsNozzle& Vertical = Layout.Nozzles[static_cast<std::size_t>(Nozzle)];
        Moment = Moment + Cross(Vertical.Position - Mass.CenterOfMass,
                                Vertical.ThrustDirection * Values[static_cast<std::size_t>(Nozzle)]);
    }
    return Solve3x3(Mass.InertiaTensor, Moment);
}

// The pointers in Step are dereferenced unchecked and must be set. A step with both sticks centred
// adds no sample.
void AuditKorvathRcsAuthorityStep(FKorvathRcsAuthorityAudit& Audit, const FKorvathRcsAuthorityStep& Step)
{
    const FKorvathRcsFlightCommand& Command = *Step.Command;
    const FKorvathRcsState& State = *Step.State;
    const FKorvathRcsSettings& Settings = *Step.Settings;
    if (!(std::abs(Command.Pitch) >= StickEpsilon) && !(std::abs(Command.Roll) >= StickEpsilon))
    {
        return;
    }
    // The step's mass: the air it started with, before this step's flow left the tank.
    FKorvathVehicleConfiguration Configuration = *Step.Configuration;
    // With 0.9 kg left after 0.01 s at 2 kg/s, the step began with 0.92 kg. The change is made on
    // a copy, so the caller's configuration stays as it was.
    Configuration.RcsAirMass = State.AirKg + Step.Dt * State.FlowKgS;
    const FKorvathMassProperties Mass = ComputeMassProperties(Configuration);
    const FKorvathRcsNozzleLayout Layout = ComputeRcsNozzleLayout(Configuration);
    Audit.Samples += 1;

    const double R = Command.Roll;
    // The pitch the split obeys: the stick's, turned round when the pilot inverts it.
    const double P = Settings.InvertPitch ? -Command.Pitch : Command.Pitch;
    const double C = Command.Collective;
    FKorvathRcsVerticalFractions Actual;
    double TargetSum = 0.0;
    for (std::int32_t Nozzle = 0; Nozzle < RcsNozzleCount; ++Nozzle)
    {
        const double Target = State.NozzleTargets[static_cast<std::size_t>(Nozzle)];
        // Written as a negated range so that NaN counts as a failure.
        if (!(Target >= 0.0 && Target <= 1.0 + TargetTolerance))
        {
            Audit.Failures += 1;
        }
        if (Nozzle < RcsVerticalNozzleCount)
        {
            Actual[static_cast<std::size_t>(Nozzle)] = Target;
            TargetSum += Target;
        }
    }
    // Full roll closes one bank: the left nozzles (0, 2) for full left, the right ones (1, 3) for full right.
    if (R <= -1.0 || R >= 1.0)
    {
        const std::size_t First = R <= -1.0 ? 0 : 1;
        for (const std::size_t Nozzle : {First, First + 2})
        {
            const double Force = State.NozzleForcesN[Nozzle];
            // The comparison is exact: a closed bank must show zero target, valve and force.
            if (State.NozzleTargets[Nozzle] != 0.0 || State.NozzleValves[Nozzle] != 0.0 || Force != 0.0)
            {
                Audit.Failures += 1;
            }
            Audit.OppositeBankForceN = std::max(Audit.OppositeBankForceN, Force);
        }
    }
    if (!(TargetSum <= 4.0 * C + SumTolerance))
    {
        Audit.Failures += 1;
    }

    // With neither pitch authority nor roll there is nothing to compare, except that no pitch
    // acceleration may have been requested.
    if (Settings.PitchAuthority == 0.0 && R == 0.0)
    {
        if (State.PitchRequestedRadSS != 0.0)
        {
            Audit.Failures += 1;
        }
        return;
    }
    // The reference holds what the roll command alone would produce. Pitch must leave the roll
    // axis untouched, so a difference about x is a roll error.
    const FKorvathCourseVector Reference =
        ComputeVerticalSplitAngularAcceleration(Layout, Mass, ComputeAuditVerticalSplit(C, Mass, Layout, R));
    const FKorvathCourseVector Obtained = ComputeVerticalSplitAngularAcceleration(Layout, Mass, Actual);
    Audit.MaximumRollErrorPerN = std::max(Audit.MaximumRollErrorPerN, std::abs(Obtained.X - Reference.X));
    if (!(Settings.PitchAuthority > 0.0) || !(std::abs(P) > StickEpsilon))
    {
        return;
    }
    // A limited pitch cannot reach its target, so the step is counted without a pitch error. Its
    // roll error has already been recorded.
    if (State.bPitchLimited)
    {
        Audit.LimitedSamples += 1;
        return;
    }
    const double Deflection = std::abs(P);
    // Pitch is measured against roll: the wanted value is half the roll span between deflections
    // +|P| and -|P|, times the authority. Roll accelerations of 0.02 and -0.02 with authority 0.8
    // and negative P give 0.04 x -1 x 0.8 x 0.5 = -0.016.
    const FKorvathCourseVector Plus =
        ComputeVerticalSplitAngularAcceleration(Layout, Mass, ComputeAuditVerticalSplit(C, Mass, Layout, Deflection));
    const FKorvathCourseVector Minus =
        ComputeVerticalSplitAngularAcceleration(Layout, Mass, ComputeAuditVerticalSplit(C, Mass, Layout, -Deflection));
    const double Wanted = std::abs(Plus.X - Minus.X) * Sign(P) * Settings.PitchAuthority * 0.5;
    // Reference.Y is taken off first because the roll split may itself pitch the vehicle.
    Audit.MaximumPitchErrorPerN = std::max(Audit.MaximumPitchErrorPerN, std::abs(Obtained.Y - Reference.Y - Wanted));
}
