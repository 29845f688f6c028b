// The thruster physics of FKorvathRcsSystem: valves, flow, thrust, air use and the refill on the ground.
#include "Drovane/Dynamics/Vehicle/KorvathMassProperties.h"
#include "Drovane/Dynamics/Vehicle/KorvathVehicleModel.h"
#include "Drovane/Rcs/KorvathRcsCenteredSplit.h"
#include "Drovane/Rcs/KorvathRcsDirectSplit.h"
#include "Drovane/Rcs/KorvathRcsFlightCommand.h"
#include "Drovane/Rcs/KorvathRcsNozzleLayout.h"
#include "Drovane/Rcs/KorvathRcsPitchAllocation.h"
#include "Drovane/Rcs/KorvathRcsSystem.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double Gravity = 9.81;                             // m/s2
constexpr double GasConstant = 287.05;                       // J/(kg K), dry air
// Reciprocal of GasConstant, so the two must change together: the refill turns work into mass with
// this one and mass back into work with the other.
constexpr double InverseGasConstant = 0.0034837136387388954; // (kg K)/J
constexpr double BarToAtmospheres = 0.9869232667160128;
constexpr double JoulesPerKwh = 3600000.0;
// Where the compressor draws its air in (m, body frame).
constexpr FKorvathCourseVector IntakePoint = {0.0, 0.0, -0.1};
// Gyration per kilogram of the air taken in, as a uniform block of 1.2 x 0.8 x 0.35 m (m2 about each body axis).
constexpr FKorvathCourseVector IntakeGyration = {0.06354166666666668, 0.13020833333333334, 0.17333333333333334};

// Gives 0, not the nearer limit, for infinities and NaN; std::clamp alone would let a NaN through.
// Callers rely on 0 lying inside their range.
double ClampFinite(double Value, double Low, double High)
{
    return std::isfinite(Value) ? std::clamp(Value, Low, High) : 0.0;
}

void Accumulate(FKorvathCourseVector& Sum, const FKorvathCourseVector& Value, double Weight)
{
    Sum = Sum + Value * Weight;
}

std::array<double, 3> ToArray(const FKorvathCourseVector& Vector)
{
    return {Vector.X, Vector.Y, Vector.Z};
}
} // namespace

std::int32_t RcsSubStepCount(double Dt)
{
    if (!std::isfinite(Dt) || !(Dt > 0.0))
    {
        return 0;
    }
    const double Simulated = std::min(Dt, RcsMaxStepSeconds);
    // Rounding up keeps a sub-step from exceeding 1/960 s: 0.01 s gives 9.6, hence 10 sub-steps of
    // 1 ms.
    return std::max(static_cast<std::int32_t>(std::ceil(Simulated * RcsSubStepRate)), 1);
}

FKorvathForceTorque FKorvathRcsSystem::Step(double Dt, const FKorvathVehicleModel& Model,
                                            const FKorvathChassisState& Chassis,
                                            const FKorvathRcsFlightCommand& Command, bool bGrounded)
{
    const std::int32_t Count = RcsSubStepCount(Dt);
    if (Count == 0)
    {
        return {};
    }
    const double Simulated = std::min(Dt, RcsMaxStepSeconds);
    const double Tau = Simulated / Count;
    // The configuration does not change within a step, so neither do its masses nor the nozzle layout.
    const FKorvathMassProperties Mass = ComputeMassProperties(Model.Configuration);
    const FKorvathRcsNozzleLayout Layout = ComputeRcsNozzleLayout(Model.Configuration);
    const double ConsumedBefore = State.ConsumedKg;
    // Cleared once per step and not in SubStep, so that saturation in an early sub-step can still
    // mark the whole step.
    State.bSaturated = false;

    // The sub-steps are equally long, so equal weights give the mean force, and that mean times
    // the simulated time is the summed impulse.
    const double Weight = 1.0 / Count;
    std::array<double, RcsNozzleCount> NozzleForces = {};
    FKorvathForceTorque Average;
    for (std::int32_t Index = 0; Index < Count; ++Index)
    {
        const FKorvathForceTorque Part = SubStep(Tau, Model.Configuration, Chassis, Command, bGrounded, Mass, Layout);
        for (std::int32_t Nozzle = 0; Nozzle < RcsNozzleCount; ++Nozzle)
        {
            NozzleForces[Nozzle] += State.NozzleForcesN[Nozzle] * Weight;
        }
        Accumulate(Average.Force, Part.Force, Weight);
        Accumulate(Average.Torque, Part.Torque, Weight);
    }
    // SubStep leaves only its own forces in the state; the step's mean replaces those of the last
    // sub-step.
    State.NozzleForcesN = NozzleForces;
    // The state keeps the mean over the simulated time, before the scaling to Dt that the returned
    // value gets.
    State.ForceN = ToArray(Average.Force);
    State.TorqueNm = ToArray(Average.Torque);
    State.FlowKgS = (State.ConsumedKg - ConsumedBefore) / Simulated;

    // Time beyond 0.1 s is not simulated: no air is spent in it, so it gets no thrust either.
    const double Share = Simulated / Dt;
    // For Dt = 0.25 s the share is 0.1 / 0.25 = 0.4: a mean of 100 N is returned as 40 N, and 40 N
    // over 0.25 s is the same 10 N s as 100 N over 0.1 s.
    return {Average.Force * Share, Average.Torque * Share};
}

// Works in a fixed order: the air at the start sets the thrust scale, the command sets the valve
// targets, the valves lag toward them, the flow cap scales the resulting forces, and the air those
// forces cost leaves the tank. Only then may a refill run, as it needs to know that no thrust was
// made. The valve openings, the air and the energy carry over to the next sub-step; Chassis stays
// the same for all sub-steps of a step.
FKorvathForceTorque FKorvathRcsSystem::SubStep(double Tau, const FKorvathVehicleConfiguration& Configuration,
                                               const FKorvathChassisState& Chassis,
                                               const FKorvathRcsFlightCommand& Command, bool bGrounded,
                                               const FKorvathMassProperties& Mass,
                                               const FKorvathRcsNozzleLayout& Layout)
{
    const FKorvathRcsSettings& S = Settings;
    State.SimulatedSeconds += Tau;
    State.bArmed = S.Installed && Command.Flying;
    // Targets and report figures start from zero so that a branch not taken leaves no stale value.
    // NozzleValves is left alone because the lag continues from it.
    State.NozzleTargets = {};
    State.NozzleForcesN = {};
    State.bCharging = false;
    State.CompressorKw = 0.0;
    State.PitchReferenceRadSS = 0.0;
    State.PitchRequestedRadSS = 0.0;
    State.PitchAllocatedRadSS = 0.0;
    State.RollAllocationErrorRadSS = 0.0;
    State.bPitchLimited = false;

    const FKorvathMatrix3& Inertia = Mass.InertiaTensor;
    State.PitchInertiaRatio = Inertia.Rows[1].Y / std::max(Inertia.Rows[0].X, 1e-9);
    // Judged on the air before this sub-step's use, limit included: with 5 kg capacity and a
    // fraction of 0.2, the reserve begins at exactly 1 kg.
    State.bReserve = State.AirKg <= S.AirCapacityKg * S.ReserveFraction;
    State.PressureBar = S.GetPressureBar(State.AirKg);

    // Thrust scale of the regulator: 1 at or above the regulated pressure, falling linearly to 0 at cut-off.
    const double RegulatorSpan = std::max(S.AirCapacityKg * (S.RegulatorPressureBar - S.CutoffPressureBar), 1e-9);
    // With 200 bar full, 20 bar cut-off, 65 bar regulated and 4 kg capacity the span is 4 x 45 =
    // 180, so thrust is full down to 180 / 180 = 1 kg, and 0.5 kg gives 0.5.
    const double Supply = std::clamp((S.FullPressureBar - S.CutoffPressureBar) * State.AirKg / RegulatorSpan, 0.0, 1.0);

    const double Weight = (Mass.MassKg + 4.0 * Configuration.UnsprungMass) * Gravity;
    // Share of the body's z axis that points up: at 60 degrees of tilt it is 0.5, and hovering
    // takes twice the thrust. The floor keeps the division finite on the side or upside down.
    const double Up = std::max(Chassis.Rotation.Rows[2].Z, 0.01);
    const double VerticalAvailable = 4.0 * S.VerticalThrustN * std::max(Supply, 1e-9);
    const double ThrustLimit = std::min(S.MaximumFlowKgS * S.ExhaustVelocity, VerticalAvailable);
    // At or below 1 this is the share of the four nozzles' present thrust that holds the weight;
    // above 1 it says hovering is out of reach. A weight of 10000 N with 20000 N available and a
    // 15000 N limit gives 0.5; with an 8000 N limit it gives 1.25. A near miss such as 10000 /
    // 9950 is raised to 1.01 so that it stays clearly above 1.
    State.HoverCollective = Weight / Up > ThrustLimit ? std::max(Weight / (std::max(ThrustLimit, 1e-9) * Up), 1.01)
                                                      : Weight / (Up * VerticalAvailable);

    // Leaves only after the pressure, inertia ratio and hover figures are updated, so these stay
    // current without the kit, while air and energy are untouched.
    if (!S.Installed)
    {
        State.NozzleValves = {};
        return {};
    }

    // Valve targets.
    std::array<double, RcsNozzleCount>& Targets = State.NozzleTargets;
    const double Collective = ClampFinite(Command.Collective, 0.0, 1.0);
    // The reserve is held back from the lateral nozzles only; the vertical ones may use the tank
    // to the end.
    const bool bLateralAllowed = !State.bReserve || Command.AllowReserve;
    if (State.bArmed && Command.DirectNozzles)
    {
        for (std::int32_t Nozzle = 0; Nozzle < RcsNozzleCount; ++Nozzle)
        {
            const bool bAllowed = Nozzle < RcsVerticalNozzleCount || bLateralAllowed;
            Targets[Nozzle] = bAllowed ? ClampFinite(Command.NozzleTargets[Nozzle], 0.0, 1.0) : 0.0;
        }
    }
    else if (State.bArmed)
    {
        // Left and right together cancel out. The lateral targets must be set before the vertical
        // split, because the centred split reads them for its lateral torque.
        if (bLateralAllowed && (Command.Right != 0) != (Command.Left != 0))
        {
            // Nozzles 4 and 6 push toward +y, 5 and 7 toward -y.
            const std::int32_t First = Command.Right != 0 ? 4 : 5;
            Targets[First] = 1.0;
            Targets[First + 2] = 1.0;
        }
        // Without collective the vertical targets stay 0, so pitch and roll have no effect then.
        if (Collective > 0.0)
        {
            const double Pitch = ClampFinite(Command.Pitch, -1.0, 1.0);
            const double Roll = ClampFinite(Command.Roll, -1.0, 1.0);
            const double SignedPitch = S.InvertPitch ? -Pitch : Pitch;
            FKorvathRcsVerticalFractions Fractions;
            // Pitch counts after its authority, so with an authority of 0 a pitch deflection alone
            // is still a centred stick. The centred branch is the one that receives the body rates
            // and the damping settings.
            if (std::max(std::abs(Roll), std::abs(SignedPitch) * S.PitchAuthority) > 1e-6)
            {
                if (S.PitchInertiaCompensation)
                {
                    const FKorvathRcsPitchAllocation Allocation =
                        SolveRcsPitchCompensated(Collective, Roll, SignedPitch, S.PitchAuthority, Mass, Layout);
                    Fractions = Allocation.Fractions;
                    // The allocation's figures are per newton of one nozzle's full thrust; times
                    // the thrust a nozzle can give at the present supply they become rad/s2.
                    const double Scale = Supply * S.VerticalThrustN;
                    State.PitchReferenceRadSS = Allocation.Reference * Scale;
                    State.PitchRequestedRadSS = Allocation.Requested * Scale;
                    State.PitchAllocatedRadSS = Allocation.Allocated * Scale;
                    State.RollAllocationErrorRadSS = Allocation.RollError * Scale;
                    State.bPitchLimited = Allocation.bPitchLimited;
                    State.bSaturated = State.bSaturated || Allocation.bSaturated;
                }
                else
                {
                    // Authority can push the pitch past full deflection, hence the clamp: 2 x 0.6
                    // = 1.2 is passed as 1.
                    Fractions =
                        SolveRcsDirectSplit(Collective, Roll, std::clamp(S.PitchAuthority * SignedPitch, -1.0, 1.0),
                                            Mass, Layout, State.bSaturated);
                }
            }
            else
            {
                FKorvathRcsCenteredInputs Inputs;
                Inputs.bDamping = S.AngularDamping;
                Inputs.Response = S.AngularResponse;
                Inputs.VerticalThrustN = S.VerticalThrustN;
                Inputs.AngularVelocity = KorvathMath::ToInner(Chassis.Rotation, Chassis.AngularVelocity);
                for (std::int32_t Nozzle = RcsVerticalNozzleCount; Nozzle < RcsNozzleCount; ++Nozzle)
                {
                    const FKorvathRcsNozzle& Lateral = Layout.Nozzles[Nozzle];
                    const FKorvathCourseVector Force =
                        Lateral.ThrustDirection * (Targets[Nozzle] * S.HorizontalThrustN);
                    // Taken from the targets at rated thrust, without valve lag or Supply.
                    // VerticalThrustN is passed unscaled too, and Supply later multiplies both
                    // nozzle groups alike, so the balance between them holds at low pressure.
                    Inputs.LateralTorque = Inputs.LateralTorque + Cross(Lateral.Position - Mass.CenterOfMass, Force);
                }
                Fractions = SolveRcsCenteredSplit(Collective, Inputs, Mass, Layout, State.bSaturated);
            }
            NormalizeRcsVerticalFractions(Fractions, Collective, State.bSaturated);
            // Fills the leading vertical entries only; the lateral targets set above stay behind
            // them.
            std::copy(Fractions.begin(), Fractions.end(), Targets.begin());
        }
    }

    // Valves: first-order lag toward the target; a valve told to close shuts at once, and so does one whose target
    // is not a number (a non-finite body rate reaching the damping), so that the tank never takes it in. The force
    // follows the mean opening over the sub-step.
    const double Decay = std::exp(-Tau / S.ValveSeconds);
    std::array<double, RcsNozzleCount> Forces;
    double RawThrust = 0.0;
    for (std::int32_t Nozzle = 0; Nozzle < RcsNozzleCount; ++Nozzle)
    {
        const double Target = Targets[Nozzle];
        double& Valve = State.NozzleValves[Nozzle];
        double MeanOpening = 0.0;
        // Written as a negation because a NaN fails every ordered comparison: Target <= 0.0 would
        // send it to the lag below and leave the valve NaN for good.
        if (!(Target > 0.0))
        {
            Targets[Nozzle] = 0.0;
            Valve = 0.0;
        }
        else
        {
            // The mean opening needs the value from before the update. With Tau equal to
            // ValveSeconds, a valve going from 0 to 1 ends at 0.632 but was open 0.368 on average,
            // and the force uses the latter.
            const double Previous = Valve;
            Valve = Target + (Valve - Target) * Decay;
            MeanOpening = Target + (S.ValveSeconds / Tau) * (Previous - Target) * (1.0 - Decay);
        }
        const double GroupThrust = Nozzle < RcsVerticalNozzleCount ? S.VerticalThrustN : S.HorizontalThrustN;
        Forces[Nozzle] = MeanOpening * GroupThrust * Supply;
        RawThrust += Forces[Nozzle];
    }

    // Flow limit: the valves' shared capacity and the air left in the tank.
    const double FlowCap = std::min(S.ExhaustVelocity * S.MaximumFlowKgS, S.ExhaustVelocity * State.AirKg / Tau);
    // One factor for all nozzles keeps their proportions, and so the direction of force and
    // torque: a cap of 3000 N against 4000 N raw gives 0.75. As thrust divided by exhaust velocity
    // is the mass flow, the cap's second term keeps a sub-step from spending more air than the
    // tank holds.
    const double FlowScale = RawThrust > 0.0 ? std::min(FlowCap / RawThrust, 1.0) : 0.0;
    // Also set while thrusting below regulated pressure, where the nozzles give less than their
    // rating even if the cap is not reached.
    if (RawThrust > FlowCap + 1e-6 || (RawThrust > 0.0 && Supply < 0.999))
    {
        State.bSaturated = true;
    }

    FKorvathForceTorque Result;
    double Thrust = 0.0;
    for (std::int32_t Nozzle = 0; Nozzle < RcsNozzleCount; ++Nozzle)
    {
        const FKorvathRcsNozzle& Geometry = Layout.Nozzles[Nozzle];
        const double Force = Forces[Nozzle] * FlowScale;
        State.NozzleForcesN[Nozzle] = Force;
        const FKorvathCourseVector BodyForce = Geometry.ThrustDirection * Force;
        const FKorvathCourseVector BodyTorque = Cross(Geometry.Position - Mass.CenterOfMass, BodyForce);
        Result.Force = Result.Force + KorvathMath::ToOuter(Chassis.Rotation, BodyForce);
        Result.Torque = Result.Torque + KorvathMath::ToOuter(Chassis.Rotation, BodyTorque);
        Thrust += Force;
    }

    // Air spent.
    State.ImpulseNs += Thrust * Tau;
    // 2000 N for 0.001 s at 500 m/s costs 0.004 kg.
    const double Spent = Thrust * Tau / S.ExhaustVelocity;
    State.ConsumedKg += Spent;
    State.AirKg = std::max(State.AirKg - Spent, 0.0);
    // Drops a rounding remainder so that an emptied tank reads exactly 0.
    if (State.AirKg < 1e-8)
    {
        State.AirKg = 0.0;
    }

    // Refill: only standing on the wheels, disarmed and silent.
    if (!State.bArmed && bGrounded && Thrust == 0.0 && S.AutoRecharge && State.AirKg < S.AirCapacityKg)
    {
        const double Deficit = S.AirCapacityKg - State.AirKg;
        double Added = 0.0;
        double ElectricJ = 0.0;
        if (S.FastRecharge)
        {
            // A constant rate that would fill an empty tank in FastRechargeSeconds. It draws
            // nothing from the energy store, since ElectricJ stays 0.
            Added = S.AirCapacityKg * Tau / S.FastRechargeSeconds;
            // The last sub-step takes just what is missing; the small tolerance avoids leaving a
            // sliver for one more.
            if (Deficit <= Added + 1e-12 * S.AirCapacityKg)
            {
                Added = Deficit;
            }
        }
        else if (State.EnergyKwh > 0.0 && S.CompressorPowerKw > 0.0)
        {
            // Isothermal compression against the tank pressure, evaluated at the middle of this sub-step's fill.
            const double UsefulJ =
                S.CompressorEfficiency * std::min(S.CompressorPowerKw * 1000.0 * Tau, State.EnergyKwh * JoulesPerKwh);
            const double Kelvin = Configuration.AmbientC + 273.15;
            const double StartRatio = S.GetPressureBar(State.AirKg) * BarToAtmospheres;
            // Isothermal work per kilogram is R x T x ln(ratio), here at the starting pressure.
            // 1000 J at 288.15 K and a ratio of 100 store about 0.0026 kg. The floor of 1.001
            // keeps the logarithm above 0, as it is a divisor.
            const double FirstGuess =
                std::min(Deficit, UsefulJ * InverseGasConstant / (Kelvin * std::log(std::max(StartRatio, 1.001))));
            const double MidRatio = StartRatio + 0.5 * (S.FullPressureBar - S.CutoffPressureBar) * FirstGuess /
                                                     S.AirCapacityKg * BarToAtmospheres;
            const double MidLog = std::log(std::max(MidRatio, 1.001));
            // Pressure rises during the fill, so the middle ratio normally allows a little less
            // than the first guess. The minimum also keeps the fill within the deficit.
            Added = std::min(FirstGuess, UsefulJ * InverseGasConstant / (Kelvin * MidLog));
            // Worked back from the air really added, so a fill cut short by a full tank is charged
            // only for its own share.
            ElectricJ = GasConstant * Kelvin * MidLog * Added / S.CompressorEfficiency;
        }
        State.AirKg += Added;
        State.bCharging = Added > 0.0;
        State.RechargedKg += Added;
        State.EnergyUsedKwh += ElectricJ / JoulesPerKwh;
        State.EnergyKwh = std::max(State.EnergyKwh - ElectricJ / JoulesPerKwh, 0.0);
        State.CompressorKw = ElectricJ / Tau / 1000.0;

        if (Added > 0.0)
        {
            // The air taken in is brought to the body's motion: its momentum and spin are the body's loss.
            const double MassRate = Added / Tau;
            const FKorvathCourseVector Lever = KorvathMath::ToOuter(Chassis.Rotation, IntakePoint - Mass.CenterOfMass);
            const FKorvathCourseVector IntakeVelocity = Chassis.LinearVelocity + Cross(Chassis.AngularVelocity, Lever);
            // Bringing air to the vehicle's speed pushes back on it: 0.01 kg/s taken in at 2 m/s
            // gives 0.02 N against the motion.
            const FKorvathCourseVector Reaction = IntakeVelocity * -MassRate;
            const FKorvathCourseVector BodySpin = KorvathMath::ToInner(Chassis.Rotation, Chassis.AngularVelocity);
            const FKorvathCourseVector SpinTorque = {-IntakeGyration.X * BodySpin.X * MassRate,
                                                     -IntakeGyration.Y * BodySpin.Y * MassRate,
                                                     -IntakeGyration.Z * BodySpin.Z * MassRate};
            // A refill needs zero thrust, so in such a sub-step these intake terms are the whole
            // result.
            Result.Force = Result.Force + Reaction;
            Result.Torque = Result.Torque + Cross(Lever, Reaction) + KorvathMath::ToOuter(Chassis.Rotation, SpinTorque);
        }
    }

    // Read again after spending and refilling, since the value set at the start belongs to the old
    // air mass.
    State.PressureBar = S.GetPressureBar(State.AirKg);
    return Result;
}
