/*
 * Adds up kinetic, gravitational and elastic energy from one snapshot of the vehicle, without
 * changing it. ComputeContactTestEnergy handles the chassis and engine itself and calls AxleEnergy
 * once for each axle, passing on the centre of mass because the chassis velocity belongs to that
 * point. AxleEnergy solves the linkage in the chassis frame and turns the vectors it needs into
 * world axes before combining them with the world velocities.
 */
#include "Drovane/Vehicle/SelfTest/KorvathContactTestEnergy.h"

#include "Drovane/Dynamics/Vehicle/KorvathAxleLinkage.h"
#include "Drovane/Dynamics/Vehicle/KorvathAxleSettings.h"
#include "Drovane/Dynamics/Vehicle/KorvathMassProperties.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double Gravity = 9.81;                   // m/s2
// The rate multiplies the cube of the depth directly: the full 0.035 m gives about 122.5 J.
constexpr double BumpStopRate = 2857142.857142857; // N/m2, of the cubic bump stop (energy per m3)
// Multiplies the squared depth without a half: 0.025 m gives 56.25 J.
constexpr double DroopStopRate = 90000.0;          // N/m, of the quadratic droop stop
constexpr double BumpStopMargin = 0.035;           // m before the full compression
constexpr double DroopStopMargin = 0.025;          // m before the full droop
constexpr double SeatBelowChassis = 0.08;          // m, the spring's chassis seat under the body origin
constexpr double SeatAboveAxle = 0.07;             // m, the spring's axle seat above the axle line
// The axle's spin inertia about its own line: 2.7 kg m2 for every 95 kg of axle mass.
constexpr double AxleSpinInertia = 2.7;
constexpr double AxleSpinPerMass = 0.010526315789473684;

double Square(double Value)
{
    return Value * Value;
}

double AxleEnergy(const FKorvathVehicleConfiguration& Configuration, const FKorvathVehicleState& State,
                  const FKorvathChassisState& Chassis, const FKorvathCourseVector& CenterOfMass, std::int32_t AxleIndex)
{
    using KorvathMath::ToOuter;
    const FKorvathAxleSettings Settings = GetAxleSettings(Configuration, AxleIndex);
    const FKorvathAxleState& Axle = State.Axles[AxleIndex];
    const FKorvathAxleLinkage Now = SolveAxleLinkage(Configuration, AxleIndex, Axle.Heave, Axle.Roll);
    // The linkage at zero heave and roll supplies the reference length of the springs, so their
    // energy is zero in that position.
    const FKorvathAxleLinkage Rest = SolveAxleLinkage(Configuration, AxleIndex, 0.0, 0.0);
    const FKorvathMatrix3& R = Chassis.Rotation;
    const FKorvathCourseVector& V = Chassis.LinearVelocity;
    const FKorvathCourseVector& W = Chassis.AngularVelocity;

    const FKorvathCourseVector RelativeRate = Now.CenterPerHeave * Axle.HeaveRate + Now.CenterPerRoll * Axle.RollRate;
    // The lever arm starts at the centre of mass, where V is measured; taking it from the body
    // origin would give a wrong velocity whenever the chassis turns. The last term adds the axle's
    // own motion relative to the chassis.
    const FKorvathCourseVector AxleVelocity =
        V + Cross(W, ToOuter(R, Now.Center - CenterOfMass)) + ToOuter(R, RelativeRate);
    const FKorvathCourseVector AxleSpin =
        W + ToOuter(R, Now.SpinPerHeave * Axle.HeaveRate + Now.SpinPerRoll * Axle.RollRate);
    // Here the offset is taken from the body origin, because Chassis.Position is added to
    // unshifted linkage coordinates, whereas the velocity above needs the centre of mass.
    const double AxleHeight = Chassis.Position.Z + ToOuter(R, Now.Center).Z;
    // The rows of Axes are the axle's directions in the chassis frame, so each is turned to world
    // axes before it is projected on the world spin.
    const double Forward = Dot(ToOuter(R, Now.Axes.Rows[0]), AxleSpin);
    const double Lateral = Dot(ToOuter(R, Now.Axes.Rows[1]), AxleSpin);
    const double Up = Dot(ToOuter(R, Now.Axes.Rows[2]), AxleSpin);
    const double Mass = Settings.AxleMass;
    double Energy = 0.5 * Mass * Dot(AxleVelocity, AxleVelocity) + Mass * Gravity * AxleHeight +
                    0.5 * Settings.RollInertia * (Square(Forward) + Square(Up)) +
                    Mass * AxleSpinInertia * AxleSpinPerMass * Square(Lateral);

    const double SeatX = AxleIndex == 0 ? Configuration.Wheelbase / 2.0 : -Configuration.Wheelbase / 2.0;
    double Compressions[2] = {};
    for (std::int32_t SideIndex = 0; SideIndex < 2; ++SideIndex)
    {
        const double Side = SideIndex == 0 ? -1.0 : 1.0;
        const double SeatY = Side * Configuration.Track / 3.0;
        const FKorvathCourseVector ChassisSeat{SeatX, SeatY, -SeatBelowChassis};
        const FKorvathCourseVector RestSeat =
            Rest.Center + Rest.Axes.Rows[1] * SeatY + Rest.Axes.Rows[2] * SeatAboveAxle;
        const FKorvathCourseVector NowSeat = Now.Center + Now.Axes.Rows[1] * SeatY + Now.Axes.Rows[2] * SeatAboveAxle;
        // Positive when the seats are closer together than at rest: 0.30 m at rest and 0.26 m now
        // give 0.04 m.
        const double Compression = Length(RestSeat - ChassisSeat) - Length(NowSeat - ChassisSeat);
        Compressions[SideIndex] = Compression;
        // Roll moves the two sides in opposite directions: a track of 1.6 m and a roll of 0.1 rad
        // add about 0.08 m on side +1 and take as much from side -1.
        const double Travel = Axle.Heave + Side * 0.5 * Configuration.Track * std::sin(Axle.Roll);
        // Zero until the travel enters the last 0.035 m of compression: with a maximum of 0.12 m,
        // a travel of 0.10 m gives 0.10 - 0.085 = 0.015 m.
        const double Bump = std::max(Travel - (Settings.MaxCompression - BumpStopMargin), 0.0);
        // Zero or negative, and squared below, so the sign does not matter: a maximum droop of
        // 0.12 m and a travel of -0.11 m give -0.015 m.
        const double Droop = std::min(Settings.MaxDroop + Travel - DroopStopMargin, 0.0);
        // Wheels are stored in pairs by axle, side -1 first, so axle 1 owns wheels 2 and 3.
        const FKorvathWheelState& Wheel = State.Wheels[2 * AxleIndex + SideIndex];
        Energy += 0.5 * Settings.SpringRate * Square(Compression) + BumpStopRate * Bump * Bump * Bump +
                  DroopStopRate * Square(Droop) + 0.5 * Configuration.WheelInertia * Square(Wheel.AngularSpeed) +
                  Wheel.DeflectionEnergy;
    }
    // The bar needs both sides' compressions, so it follows the loop. Equal compression on both
    // sides stores nothing in it, nor does an engagement of 0.
    Energy += 0.5 * Settings.AntiRollRate * Axle.BarEngagement * Square(Compressions[1] - Compressions[0]);
    return Energy;
}
} // namespace

double ComputeContactTestEnergy(const FKorvathVehicleConfiguration& Configuration, const FKorvathVehicleState& State,
                                const FKorvathChassisState& Chassis)
{
    using KorvathMath::ToInner;
    using KorvathMath::ToOuter;
    const FKorvathMassProperties Mass = ComputeMassProperties(Configuration);
    const FKorvathMatrix3& R = Chassis.Rotation;
    const FKorvathCourseVector& V = Chassis.LinearVelocity;
    // The inertia tensor is multiplied by the spin in body axes, so the world spin is turned back
    // into the chassis frame first.
    const FKorvathCourseVector BodySpin = ToInner(R, Chassis.AngularVelocity);
    const FKorvathMatrix3& I = Mass.InertiaTensor;
    const FKorvathCourseVector Angular{Dot(I.Rows[0], BodySpin), Dot(I.Rows[1], BodySpin), Dot(I.Rows[2], BodySpin)};
    // The centre of mass is an offset from the body origin and swings with the chassis, so it is
    // rotated before the origin's height is added.
    const double CenterHeight = ToOuter(R, Mass.CenterOfMass).Z + Chassis.Position.Z;
    double Energy = 0.5 * Mass.MassKg * Dot(V, V) + 0.5 * Dot(BodySpin, Angular) + Mass.MassKg * Gravity * CenterHeight;
    Energy += 0.5 * Configuration.EngineInertia * Square(State.EngineSpeed);
    for (std::int32_t Axle = 0; Axle < 2; ++Axle)
    {
        Energy += AxleEnergy(Configuration, State, Chassis, Mass.CenterOfMass, Axle);
    }
    return Energy;
}
