// The planner of the automatic roll: whether the vehicle, its kit and its tank can fly the manoeuvre, the vertical
// launch speed the climb must reach and the air it needs, scaled from a reference vehicle.
#include "Drovane/Rcs/KorvathAutoRollFigures.h"
#include "Drovane/Rcs/KorvathAutoRollState.h"
#include "Drovane/Rcs/KorvathRcsSystem.h"
#include "Drovane/Vehicle/SceneContact/KorvathGroundProbe.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double RadiansToDegrees = 180.0 / 3.14159265358979323846;

// The profile's gains were set on the default vehicle carrying the default kit with a full 250 kg tank.
struct FReferenceVehicle
{
    double MassKg = 0.0;          // kg, with the unsprung wheels
    double RollTensorEntry = 0.0; // kg m2
    double NozzleY = 0.0;         // m, body y of vertical nozzle 0
};

FReferenceVehicle ComputeReferenceVehicle()
{
    FKorvathRcsSettings Kit;
    Kit.AirCapacityKg = 250.0;
    Kit.Sanitize();
    FKorvathVehicleConfiguration Configuration;
    Configuration.RcsEquipmentMass = Kit.DryMassKg + Kit.GetResidualAirKg();
    Configuration.RcsAirMass = 250.0;
    FKorvathRcsState Full;
    Full.PressureBar = Kit.FullPressureBar;
    const FKorvathAutoRollFigures Figures = ComputeAutoRollFigures(Configuration, Kit, Full);
    return {Figures.MassKg, Figures.RollTensorEntry, Figures.Layout.Nozzles[0].Position.Y};
}

const FReferenceVehicle& GetReferenceVehicle()
{
    static const FReferenceVehicle Reference = ComputeReferenceVehicle();
    return Reference;
}

} // namespace

bool FKorvathAutoRollState::Start(bool bFlying, const FKorvathVehicleConfiguration& Configuration,
                                  const FKorvathRcsSystem& Rcs, const FKorvathRcsState& Working,
                                  const FKorvathChassisState& Chassis, std::int32_t LoadedWheels, double SimulatedTime,
                                  const FKorvathGroundProbe& Probe)
{
    Rejection = static_cast<std::int32_t>(EKorvathAutoRollRejection::None);
    const FKorvathRcsSettings& Settings = Rcs.Settings;
    const FKorvathAutoRollFigures Figures = ComputeAutoRollFigures(Configuration, Settings, Working);
    const FReferenceVehicle& Reference = GetReferenceVehicle();
    const double M = Figures.MassKg;
    const double F = Settings.VerticalThrustN;
    const double U = Figures.PressureFraction;
    const double Lever = std::abs(Figures.Layout.Nozzles[0].Position.Y - Figures.CenterOfMass.Y);
    const double UpZ = Chassis.Rotation.Rows[2].Z;
    const double Tilt = std::sqrt(std::max(1.0 - UpZ * UpZ, 0.0));

    // Two vertical nozzles of one side fully open.
    const double RollAcceleration = 2.0 * Lever * F * U / Figures.RollInertia;
    // How much heavier per newton of thrust than the reference with 10000 N nozzles.
    const double Excess = std::max(M * 10000.0 / (std::max(U * F, 1.0) * Reference.MassKg) - 1.0, 0.0);
    // A weaker roll gets a faster climb and so more time in the air.
    const double BaseSpeed =
        LaunchFactor * std::sqrt(std::abs(Reference.NozzleY) * 20000.0 /
                                 ((Reference.RollTensorEntry + 110.0) * std::max(RollAcceleration, 0.1))) +
        8.0 * Excess;
    const double TiltSpeed = std::min(2.5 * Tilt, 1.5);
    const double LaunchSpeed = BaseSpeed + TiltSpeed;

    const double Ve = Settings.ExhaustVelocity;
    const double RegulatedAir = (Settings.RegulatorPressureBar - Settings.CutoffPressureBar) * Settings.AirCapacityKg /
                                (Settings.FullPressureBar - Settings.CutoffPressureBar);
    const double RequiredAir =
        std::pow(std::max(BaseSpeed / LaunchFactor, 1.0), 1.6) * (RegulatedAir + (BaseSpeed + 26.487) * M / Ve + 12.0) +
        2.0 * M * TiltSpeed / Ve + (500.0 / Ve) * std::min(140.0 * Tilt, 45.0) * M / Reference.MassKg;

    EKorvathAutoRollRejection Code = EKorvathAutoRollRejection::None;
    const double ThrustCapacity = std::min(Settings.MaximumFlowKgS * Ve, 4.0 * F * U);
    if (!bFlying || !Settings.Installed)
    {
        Code = EKorvathAutoRollRejection::FlightModeOff;
    }
    // Written so that a figure that is not a number refuses: thrust below 1.45 times the weight, a weak roll or a
    // launch faster than 8 m/s.
    else if (!(ThrustCapacity >= 14.2245 * M) || !(RollAcceleration >= 6.0) || !(LaunchSpeed <= 8.0))
    {
        Code = EKorvathAutoRollRejection::InsufficientThrust;
    }
    else if (!(RequiredAir <= Working.AirKg))
    {
        Code = EKorvathAutoRollRejection::InsufficientAir;
    }
    if (Code != EKorvathAutoRollRejection::None)
    {
        Rejection = static_cast<std::int32_t>(Code);
        RequiredAirKg = RequiredAir;
        LaunchSpeedTargetMps = LaunchSpeed;
        return false;
    }

    FKorvathAutoRollState Fresh;
    Fresh.LaunchFactor = LaunchFactor;
    Fresh.ClimbHeightM = ClimbHeightM;
    Fresh.AccelerateUntilDegrees = AccelerateUntilDegrees;
    Fresh.RollStartDegrees = RollStartDegrees;
    Fresh.InvertedStartDegrees = InvertedStartDegrees;
    Fresh.InvertedEndDegrees = InvertedEndDegrees;
    Fresh.TargetTravelDegrees = TargetTravelDegrees;
    *this = Fresh;

    const FKorvathCourseVector& Right = Chassis.Rotation.Rows[1];
    LaunchSpeedTargetMps = LaunchSpeed;
    RequiredAirKg = RequiredAir;
    StartHeightM = Chassis.Position.Z;
    StartAirKg = Working.AirKg;
    StartSeconds = SimulatedTime;
    RollAngleDegrees = std::atan2(Right.Z, UpZ) * RadiansToDegrees;
    StartTiltDegrees = std::acos(std::clamp(UpZ, -1.0, 1.0)) * RadiansToDegrees;
    StartVerticalSpeedMps = Chassis.LinearVelocity.Z;
    StartLoadedWheels = LoadedWheels;
    PhaseMask = 1u;
    Phase = static_cast<std::int32_t>(EKorvathAutoRollPhase::LaunchAndClimb);
    PhaseTimes[1] = SimulatedTime;

    // The static height of the centre of mass above the ground, from the springs, unless the ground is measured.
    RideHeightM = ClampHighFirst(
        (Configuration.RestLength + Configuration.RearRestLength) / 2.0 + Configuration.Radius -
            Figures.BodyMassKg * 9.81 / (2.0 * Configuration.SpringRate + 2.0 * Configuration.RearSpringRate),
        0.5, 1.5);
    if (Probe.bValid && LoadedWheels >= 2)
    {
        RideHeightM = ClampHighFirst((Chassis.Position.Z - Probe.CentreHeight) * Probe.Normal.Z, 0.5, 1.5);
    }
    return true;
}
