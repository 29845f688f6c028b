// The phase controller of the automatic roll: tracks the roll travel, moves through the eleven phases and commands
// the eight valves directly, holding pitch on the vertical nozzles and blending into the ground on landing.
#include "Drovane/Rcs/KorvathAutoRollFigures.h"
#include "Drovane/Rcs/KorvathAutoRollState.h"
#include "Drovane/Rcs/KorvathRcsSystem.h"
#include "Drovane/Vehicle/SceneContact/KorvathGroundProbe.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
constexpr double Pi = 3.14159265358979323846;
constexpr double DegreesToRadians = Pi / 180.0;
constexpr double RadiansToDegrees = 180.0 / Pi;
constexpr double Gravity = 9.81;                           // m/s2
constexpr double TimeoutSeconds = 12.0;                    // s from the start
constexpr double SettledSeconds = 0.35;                    // s of settled contact that end the landing
constexpr double BrakeMarginRadians = 0.03490658503988659; // two degrees

// Indexed by phase, one bit per nozzle pair: 1 left verticals, 2 right verticals, 4 left laterals,
// 8 right laterals. Phase 3 holds 6, right verticals with left laterals. The phase ranges that set
// the side demands in Step must agree with this table, because a nozzle outside the mask stays
// shut whatever its demand.
constexpr std::array<std::uint32_t, 14> PhaseMasks = {0, 3, 2, 6, 6, 4, 0, 8, 9, 9, 1, 3, 0, 0};

double Clamp01(double Value)
{
    return ClampHighFirst(Value, 0.0, 1.0);
}

// A vector of zero length has no direction, so straight up stands in for it and the division is
// skipped.
FKorvathCourseVector Normalise(const FKorvathCourseVector& Vector)
{
    const double Size = Length(Vector);
    return Size > 0.0 ? Vector * (1.0 / Size) : FKorvathCourseVector{0.0, 0.0, 1.0};
}

// The phase the travel and the motion call for next, or the present one.
std::int32_t NextPhase(const FKorvathAutoRollState& Roll, bool bLoaded, double ClimbSpeed, double ClimbHeight,
                       double UpZ, double RollRate, double PitchRate, double Remaining, double BrakeAcceleration,
                       double ValveSeconds)
{
    const double Travel = Roll.TravelDegrees;
    // Moves at most one phase per call, so a fast roll that has already passed two thresholds
    // still enters both phases in turn, one step apart. Phases 0, 11, 12 and 13 have no way out
    // here.
    switch (Roll.Phase)
    {
    case 1:
        // The roll starts only when free of the ground, fast and high enough, within about 6
        // degrees of upright and nearly still in roll and pitch, since later phases do not level
        // the roll.
        return !bLoaded && ClimbSpeed >= Roll.LaunchSpeedTargetMps && ClimbHeight >= Roll.ClimbHeightM && UpZ > 0.995 &&
                       std::abs(RollRate) < 0.35 && std::abs(PitchRate) < 0.35
                   ? 2
                   : 1;
    case 2:
        return Travel >= Roll.RollStartDegrees ? 3 : 2;
    case 3:
        return Travel >= 65.0 ? 4 : 3;
    case 4:
        return Travel >= Roll.AccelerateUntilDegrees ? 5 : 4;
    case 5:
        return Travel >= Roll.InvertedStartDegrees ? 6 : 5;
    case 6:
        return Travel >= Roll.InvertedEndDegrees ? 7 : 6;
    case 7:
    {
        // Brake once the angle left is what the braking acceleration needs, plus the valves' lag and a margin.
        const double Needed = 0.5 * RollRate * RollRate / BrakeAcceleration +
                              2.0 * std::max(RollRate, 0.0) * ValveSeconds + BrakeMarginRadians;
        // With 4 rad/s, a braking acceleration of 10 rad/s2 and 0.02 s valves, Needed is 0.8 +
        // 0.16 + 0.035 = 0.995 rad, so braking starts with about 57 degrees left.
        return Remaining <= Needed ? 8 : 7;
    }
    case 8:
        return Travel >= 303.0 ? 9 : 8;
    case 9:
        return Travel >= 327.0 ? 10 : 9;
    case 10:
        return Travel >= 344.0 ? 11 : 10;
    default:
        return Roll.Phase;
    }
}
} // namespace

std::uint32_t GetAutoRollNozzleMask(std::int32_t Phase)
{
    return Phase >= 0 && Phase <= 13 ? PhaseMasks[static_cast<std::size_t>(Phase)] : 0u;
}

bool IsAutoRollNozzleInMask(std::int32_t Nozzle, std::uint32_t Mask)
{
    // Nozzles 0..3 sit front left, front right, rear left, rear right; 4..7 in the same corner order.
    static constexpr std::array<std::uint32_t, 8> Pairs = {
        AutoRollLeftVerticals, AutoRollRightVerticals, AutoRollLeftVerticals, AutoRollRightVerticals,
        AutoRollLeftLaterals,  AutoRollRightLaterals,  AutoRollLeftLaterals,  AutoRollRightLaterals};
    return Nozzle >= 0 && Nozzle < 8 && (Pairs[static_cast<std::size_t>(Nozzle)] & Mask) != 0;
}

// Leaves the rejection code and the recorded measurements as they are; only the end time and the
// phase change.
void FKorvathAutoRollState::Cancel(double SimulatedTime)
{
    EndSeconds = SimulatedTime;
    Phase = static_cast<std::int32_t>(EKorvathAutoRollPhase::Cancelled);
}

// Measures roll and ground, records contact, chooses the phase, sets the side demands, then trims
// pitch and fills the valve targets. The phase is chosen before the demands, so a new phase acts
// in the same step. The early returns hand back the command without setting any nozzle target.
FKorvathRcsFlightCommand FKorvathAutoRollState::Step(const FKorvathVehicleConfiguration& Configuration,
                                                     const FKorvathRcsSystem& Rcs, const FKorvathRcsState& Working,
                                                     const FKorvathChassisState& Chassis, std::int32_t LoadedWheels,
                                                     double SimulatedTime, double Dt, const FKorvathGroundProbe& Probe)
{
    FKorvathRcsFlightCommand Command;
    Command.Flying = true;
    Command.AllowReserve = true;
    Command.DirectNozzles = true;
    if (!IsRunning())
    {
        return Command;
    }
    if (SimulatedTime - StartSeconds > TimeoutSeconds)
    {
        EndSeconds = SimulatedTime;
        Rejection = static_cast<std::int32_t>(EKorvathAutoRollRejection::TimedOut);
        Phase = static_cast<std::int32_t>(EKorvathAutoRollPhase::Cancelled);
        return Command;
    }

    // The rows are the body's forward, right and up axes in world coordinates, so Y.Z and Z.Z give
    // the roll angle and Dot(X, Omega) the roll rate. Positive roll lifts the right side.
    const FKorvathCourseVector& X = Chassis.Rotation.Rows[0];
    const FKorvathCourseVector& Y = Chassis.Rotation.Rows[1];
    const FKorvathCourseVector& Z = Chassis.Rotation.Rows[2];
    const FKorvathCourseVector& Omega = Chassis.AngularVelocity;
    const FKorvathCourseVector& V = Chassis.LinearVelocity;
    const double Height = Chassis.Position.Z;
    const double RollRate = Dot(X, Omega);
    const bool bLoaded = LoadedWheels > 0;

    // Roll tracking: the angle steps are taken through the wrap of atan2.
    const double RollDegrees = std::atan2(Y.Z, Z.Z) * RadiansToDegrees;
    if (Phase > 1)
    {
        // Going from 179 to -179 degrees is a raw step of -358, which the remainder turns into +2.
        // This holds while the body turns less than 180 degrees per step.
        TravelDegrees += std::remainder(RollDegrees - RollAngleDegrees, 360.0);
    }
    RollAngleDegrees = RollDegrees;
    MaxTravelDegrees = std::max(MaxTravelDegrees, TravelDegrees);
    MaxRollRate = std::max(MaxRollRate, std::abs(RollRate));

    // Ground reference.
    FKorvathCourseVector Normal{0.0, 0.0, 1.0};
    FKorvathCourseVector GroundVelocity;
    double ReferenceHeight = StartHeightM;
    if (Probe.bValid)
    {
        Normal = Probe.Normal;
        GroundVelocity = Probe.SurfaceVelocity;
        // On a slope the centre sits higher vertically than its distance along the normal: a ride
        // height of 0.8 m with Normal.Z 0.8 gives 1.0 m. The floor of 0.15 bounds this on
        // near-vertical faces.
        ReferenceHeight = RideHeightM / std::max(Normal.Z, 0.15) + Probe.CentreHeight;
    }
    const double Clearance = std::max(Height - ReferenceHeight, 0.0);

    if (!bLoaded && Phase > 1)
    {
        Airborne = true;
    }
    // The extremes cover the roll alone and stop once it is complete, so the landing does not
    // lower the recorded clearance.
    if (Phase > 1 && !RollComplete)
    {
        MinClearanceM = std::min(MinClearanceM, Clearance);
        MinHeightM = std::min(MinHeightM, Height);
        MaxHeightM = std::max(MaxHeightM, Height);
        AirborneContactSteps += bLoaded ? 1 : 0;
        RollComplete = TravelDegrees >= 360.0 && !bLoaded;
    }

    const FKorvathCourseVector Relative = V - GroundVelocity;
    // A negative TouchdownSeconds means no touchdown yet, so only the first contact after flight
    // is recorded. Completion needs unloaded wheels, so reaching 360 degrees in the very step a
    // wheel first loads still counts as interrupted.
    if (Airborne && bLoaded && TouchdownSeconds < 0.0)
    {
        TouchdownSeconds = SimulatedTime;
        TouchdownVerticalSpeedMps = std::abs(V.Z);
        TouchdownNormalSpeedMps = std::abs(Dot(Relative, Normal));
        TouchdownSlopeDegrees = std::acos(std::clamp(Normal.Z, -1.0, 1.0)) * RadiansToDegrees;
        TouchdownRollDegrees = std::atan2(Dot(Normal, Y), Dot(Normal, Z)) * RadiansToDegrees;
        TouchdownPitchDegrees = std::asin(std::clamp(Dot(Normal, X), -1.0, 1.0)) * RadiansToDegrees;
        if (!RollComplete && Phase > 1)
        {
            Rejection = static_cast<std::int32_t>(EKorvathAutoRollRejection::InterruptedByContact);
            EndSeconds = SimulatedTime;
            Phase = static_cast<std::int32_t>(EKorvathAutoRollPhase::Cancelled);
            return Command;
        }
    }

    const FKorvathRcsSettings& Settings = Rcs.Settings;
    // Worked out anew each step because thrust follows the present tank pressure.
    const FKorvathAutoRollFigures Figures = ComputeAutoRollFigures(Configuration, Settings, Working);
    const FKorvathCourseVector& Com = Figures.CenterOfMass;
    const double Fv = Figures.VerticalThrustN;
    const double Iroll = Figures.RollInertia;
    const double NozzleY = Figures.Layout.Nozzles[0].Position.Y;
    const double NormalZ = std::max(Normal.Z, 0.15);

    // How fast the ground under the moving vehicle rises.
    const double GroundRate = GroundVelocity.Z - (Relative.Y * Normal.Y + Relative.X * Normal.X) / NormalZ;
    // The floor keeps the braking demand, which divides by this angle, finite once the target is
    // reached or passed.
    const double Remaining = std::max((TargetTravelDegrees - TravelDegrees) * DegreesToRadians, 0.001);
    double LateralAssist = 0.0;
    if (Phase < 10)
    {
        const FKorvathRcsNozzle& Lateral = Figures.Layout.Nozzles[5];
        // Roll acceleration from the two right laterals, as torque about the centre of mass over
        // inertia. A positive value works against the braking and is subtracted below; a negative
        // one adds to it.
        LateralAssist = 2.0 * Figures.PressureFraction * Settings.HorizontalThrustN *
                        ((Lateral.Position.Y - Com.Y) * Lateral.ThrustDirection.Z -
                         (Lateral.Position.Z - Com.Z) * Lateral.ThrustDirection.Y) /
                        Iroll;
    }
    const double BrakeAcceleration = std::max(2.0 * std::abs(NozzleY - Com.Y) * Fv / Iroll - LateralAssist, 0.1);
    // The climb is measured from the probe's MaxHeight, not from the ground under the centre as
    // the clearance is.
    const double ClimbReference = Probe.bValid ? RideHeightM + Probe.MaxHeight : StartHeightM;

    const std::int32_t Next = NextPhase(*this, bLoaded, V.Z - GroundRate, Height - ClimbReference, Z.Z, RollRate,
                                        Dot(Y, Omega), Remaining, BrakeAcceleration, Settings.ValveSeconds);
    if (Next != Phase)
    {
        Phase = Next;
        // Bit Phase - 1 marks a phase as entered, so 7 means phases 1 to 3. Landing and cancelling
        // set Phase directly and leave no bit or time here.
        PhaseMask |= 1u << (Phase - 1);
        PhaseTimes[static_cast<std::size_t>(Phase)] = SimulatedTime;
        if (Phase == 2)
        {
            RollStartSeconds = SimulatedTime;
            TravelDegrees = 0.0;
            LaunchAirKg = Working.AirKg;
            LaunchHeightM = Height;
            LaunchClearanceM = Clearance;
        }
        else if (Phase == 8)
        {
            BrakeStartTravelDegrees = TravelDegrees;
        }
    }

    // Side demands: left and right verticals, left and right laterals.
    double G = 0.0;
    double H = 0.0;
    double Lm = 0.0;
    double Rm = 0.0;
    // Roll torque when one side's demand rises by 1 and the other's falls by 1. Dividing a wanted
    // torque by it gives the demand difference.
    const double SideLever = 4.0 * std::abs(NozzleY) * std::max(Fv, 1.0);
    if (Phase == 1)
    {
        // Levelling: a roll torque that holds the body upright while all four climb.
        const double K =
            Com.Y / std::abs(NozzleY) - (18.0 * RollDegrees * DegreesToRadians + 7.0 * RollRate) * Iroll / SideLever;
        // The first term of K offsets a centre of mass that lies to one side. With K = 0.25 the
        // sides want 0.75 and 1.25; dividing by 1.25 gives 0.6 and 1.0, which keeps their ratio
        // within the valves' range.
        G = std::max(1.0 - K, 0.0);
        H = std::max(1.0 + K, 0.0);
        const double Largest = std::max({1.0, G, H});
        G /= Largest;
        H /= Largest;
    }
    if (Phase >= 2 && Phase <= 4)
    {
        H = 1.0;
    }
    if (Phase >= 3 && Phase <= 5)
    {
        Lm = 1.0;
    }
    if (Phase >= 7 && Phase <= 9)
    {
        Rm = 1.0;
    }
    if (Phase >= 8 && Phase <= 10)
    {
        // The share of braking needed to stop within the remaining angle, plus 8 percent. At 4
        // rad/s with 1 rad left and 10 rad/s2 available it is 1.08 * 16 / 20 = 0.864.
        G = ClampHighFirst(1.08 * RollRate * RollRate / (2.0 * Remaining * BrakeAcceleration), 0.03, 1.0);
    }

    if (Phase == 11)
    {
        // Thrust is bounded by the air flow as well as by the four nozzles, so the smaller limit
        // sets what the descent can rely on.
        const double Capacity = std::min(Settings.MaximumFlowKgS * Settings.ExhaustVelocity, 4.0 * Fv);
        const double MaxAcceleration = Capacity * std::max(Z.Z, 0.05) / Figures.MassKg - Gravity;
        const double UpAcceleration = std::max(MaxAcceleration, 0.0);
        const double Above = std::max(Clearance - 0.25, 0.0);
        // About a third of the speed that full thrust could still stop in the height left. With 5
        // m/s2 spare and 2.05 m clearance, Above is 1.8 m and the descent 0.35 * 4.24 = 1.48 m/s.
        const double DescentSpeed =
            std::max(std::min(0.35 * std::sqrt(2.0 * std::max(MaxAcceleration, 0.1) * Above), 3.0), 0.35);
        // GroundRate makes the descent relative to ground that moves or slopes. The lower limit is
        // free fall, which gives zero thrust below.
        const double Wanted = ClampHighFirst((GroundRate - DescentSpeed - V.Z) * 7.0, -Gravity, UpAcceleration);
        double Thrust = Clamp01((Wanted + Gravity) * Figures.MassKg / (4.0 * std::max(Fv, 1.0) * std::max(Z.Z, 0.1)));
        // Finish the rotation while high, align with the ground near it.
        const double Blend = RollComplete ? Clamp01(1.0 - 0.25 * Clearance) : 0.0;
        const double GroundRoll = std::atan2(Dot(Normal, Y), Dot(Normal, Z));
        const double RollDemand = ClampHighFirst(
            (((TargetTravelDegrees - TravelDegrees) * DegreesToRadians * (1.0 - Blend) - GroundRoll * Blend) * 20.0 -
             8.0 * RollRate) *
                Iroll / SideLever,
            -0.5, 0.5);
        const double Share = std::abs(RollDemand);
        // Leaves room for the roll demand on both sides: thrust 0.9 with demand 0.3 drops to 0.7,
        // giving 0.4 and 1.0 instead of a clipped side.
        Thrust = ClampHighFirst(Thrust, Share, 1.0 - Share);
        G = Clamp01(Thrust - RollDemand);
        H = Clamp01(Thrust + RollDemand);
        if (LoadedWheels >= 2)
        {
            G = 0.0;
            H = 0.0;
            const bool bSettled =
                RollComplete && std::abs(Dot(Relative, Normal)) < 0.5 && Length(Omega) < 0.3 && Dot(Normal, Z) > 0.97;
            // The calm must be unbroken: one step that fails a condition, or fewer than two loaded
            // wheels, starts the count again.
            SettleSeconds = bSettled ? SettleSeconds + Dt : 0.0;
            if (SettleSeconds >= SettledSeconds)
            {
                EndSeconds = SimulatedTime;
                // The new phase has an empty mask, so this same step already shuts all the
                // nozzles.
                Phase = static_cast<std::int32_t>(EKorvathAutoRollPhase::Landed);
            }
        }
        else
        {
            SettleSeconds = 0.0;
        }
    }

    // Pitch hold on the vertical nozzles, about the ground's normal near it while landing.
    const double PitchBlend = Phase == 11 ? Clamp01(1.0 - 0.25 * Clearance) : 0.0;
    const FKorvathCourseVector DesiredUp =
        Normalise({PitchBlend * Normal.X, PitchBlend * Normal.Y, 1.0 - PitchBlend + PitchBlend * Normal.Z});
    const double Kp = Phase == 11 ? 24.0 : 12.0;
    const double Kd = Phase == 11 ? 7.0 : 5.0;
    // A raised nose makes the first term positive, and positive torque pushes the nose down. The
    // second term damps the pitch rate.
    const double PitchTorque = (Kp * Dot(DesiredUp, X) - Kd * Dot(Y, Omega)) * Figures.PitchInertia;
    // Pitch torque the side demands already cause when the centre of mass lies ahead of or behind
    // the nozzles' middle.
    const double ThrustTorque = 2.0 * Com.X * Fv * (G + H);

    const std::uint32_t Mask = GetAutoRollNozzleMask(Phase);
    const std::array<double, 4> VerticalBase = {G, H, G, H};
    double LeverSum = 0.0;
    for (std::int32_t Nozzle = 0; Nozzle < 4; ++Nozzle)
    {
        if (IsAutoRollNozzleInMask(Nozzle, Mask) && VerticalBase[static_cast<std::size_t>(Nozzle)] > 0.0)
        {
            LeverSum += std::abs(Figures.Layout.Nozzles[static_cast<std::size_t>(Nozzle)].Position.X - Com.X);
        }
    }
    // A shortfall of 3000 N m over a lever sum of 6 m at 10000 N gives 0.05 per nozzle.
    const double Delta = (PitchTorque - ThrustTorque) / (std::max(LeverSum, 0.1) * std::max(Fv, 1.0));
    // Front nozzles (0, 1) take the difference away, rear ones (2, 3) add it.
    const std::array<double, 8> Base = {G, H, G, H, Lm, Rm, Lm, Rm};
    const std::array<double, 8> Shift = {-Delta, -Delta, Delta, Delta, 0.0, 0.0, 0.0, 0.0};
    double VerticalSum = 0.0;
    for (std::int32_t Nozzle = 0; Nozzle < 8; ++Nozzle)
    {
        const std::size_t Index = static_cast<std::size_t>(Nozzle);
        double Target = 0.0;
        if (IsAutoRollNozzleInMask(Nozzle, Mask))
        {
            // A nozzle without a demand stays shut, so pitch trim cannot open a side the phase
            // keeps closed.
            Target = Base[Index] > 0.0 ? Clamp01(Base[Index] + Shift[Index]) : Base[Index];
        }
        Command.NozzleTargets[Index] = Target;
        VerticalSum += Nozzle < 4 ? Target : 0.0;
    }
    // Crossed on purpose: the right laterals count as a command to the left, and the left ones to
    // the right.
    Command.Left = Rm > 0.0 ? 1 : 0;
    Command.Right = Lm > 0.0 ? 1 : 0;
    Command.Collective = VerticalSum / 4.0;
    return Command;
}
