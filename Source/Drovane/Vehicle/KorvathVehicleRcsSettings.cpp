// The vehicle's thruster settings: Rcs.json loaded at the start and saved on request, and the one way a running
// vehicle takes new settings.
#include "Drovane/Vehicle/KorvathVehicle.h"

#include "Drovane/Vehicle/KorvathRcsSettingsFile.h"
#include "Engine/Scene/BoxComponent.h"

namespace
{
// cm2/s2: the body counts as moving above 15 cm/s.
constexpr double MovingSpeedSquared = 225.0;
// rad/s
constexpr double MovingAngularSpeed = 0.15;

// The kit, the tank and the power: what the body's mass and the thrusters are built from.
bool IsHardwareChange(const FKorvathRcsSettings& A, const FKorvathRcsSettings& B)
{
    // Values are compared exactly, so the smallest difference counts. Fields missing from this
    // list, such as ModeButton, AutoRecharge or FastRecharge, can be changed while the vehicle
    // moves; a new field that affects mass or thrust has to be added here.
    return A.Installed != B.Installed || A.AirCapacityKg != B.AirCapacityKg || A.DryMassKg != B.DryMassKg ||
           A.VerticalThrustN != B.VerticalThrustN || A.HorizontalThrustN != B.HorizontalThrustN ||
           A.ExhaustVelocity != B.ExhaustVelocity || A.ValveSeconds != B.ValveSeconds ||
           A.MaximumFlowKgS != B.MaximumFlowKgS || A.FullPressureBar != B.FullPressureBar ||
           A.CutoffPressureBar != B.CutoffPressureBar || A.RegulatorPressureBar != B.RegulatorPressureBar ||
           A.ReserveFraction != B.ReserveFraction || A.CompressorPowerKw != B.CompressorPowerKw ||
           A.CompressorEfficiency != B.CompressorEfficiency || A.EnergyCapacityKwh != B.EnergyCapacityKwh;
}
} // namespace

void AKorvathVehicle::LoadRcsConfiguration()
{
    FKorvathRcsSettings Settings;
    const std::optional<std::string>& Requested = Switches.Files.RcsConfigurationPath;
    const bool bNamed = Requested && !Requested->empty();
    // A path named explicitly is read even when the vehicle's configuration is to be ignored; that
    // switch just skips the default file.
    if (bNamed || !Switches.Files.bIgnoreVehicleConfiguration)
    {
        if (LoadRcsSettingsFile(GetRcsConfigurationPath(Requested), Settings) == EKorvathSettingsFileLoad::Invalid)
        {
            SetStatusMessage("Rcs.json inválido; se usan los ajustes base.", 5.0f);
        }
    }
    FScopeLock Lock(VehicleLock);
    RcsSystem.Settings = Settings;
    // The reset follows the new settings, the mass is written from the system as reset, and the
    // published copy comes last so that readers see the result of all three.
    RcsSystem.Reset();
    RcsSystem.WriteMassToConfiguration(Model.Configuration);
    PublishedRcsState = RcsSystem.State;
}

// Passes just the settings to the file; the air and energy at hand are neither written nor
// changed.
bool AKorvathVehicle::SaveRcsConfiguration()
{
    const bool bSaved =
        SaveRcsSettingsFile(GetRcsConfigurationPath(Switches.Files.RcsConfigurationPath), GetRcsSettings());
    SetStatusMessage(bSaved ? "Ajustes RCS guardados. Aire y energía de la sesión conservados."
                            : "No se pudo guardar Rcs.json.",
                     4.0f);
    return bSaved;
}

bool AKorvathVehicle::ApplyRcsSettings(FKorvathRcsSettings Settings)
{
    // Cleaned before the comparison, so the hardware test judges the values that would really be
    // applied.
    Settings.Sanitize();
    const FKorvathRcsSettings Current = GetRcsSettings();
    const bool bHardware = IsHardwareChange(Current, Settings);
    if (bHardware && Chassis != nullptr)
    {
        const double SpeedSquared = Chassis->GetPhysicsLinearVelocity().SizeSquared();
        const double AngularSpeed = Chassis->GetPhysicsAngularVelocityInRadians().Size();
        // Either kind of motion is enough to refuse: above 15 cm/s, or above 0.15 rad/s, about 8.6
        // degrees per second. Nothing has been changed by this point, so a refusal leaves the
        // vehicle as it was.
        if (SpeedSquared > MovingSpeedSquared || AngularSpeed > MovingAngularSpeed)
        {
            SetStatusMessage("Detenete para cambiar equipo, depósito o potencia RCS.", 4.0f);
            return false;
        }
    }
    if (Current.Installed != Settings.Installed || Current.ModeButton != Settings.ModeButton)
    {
        // Adding or removing the kit, or moving the mode button, ends flight. The stored command
        // is cleared as well, so that one given under the old settings does not stay in force.
        RcsFlightState.Flying = false;
        RcsFlightState.ToggleLatched = true;
        KeyboardRcsThrust = 0.0;
        FScopeLock Lock(VehicleLock);
        RcsFlightCommand = FKorvathRcsFlightCommand();
    }
    {
        FScopeLock Lock(VehicleLock);
        // Goes through ApplySettings and not Reset, as loading does, because a change during a
        // session must not refill the tank.
        RcsSystem.ApplySettings(Settings);
        RcsSystem.WriteMassToConfiguration(Model.Configuration);
        PublishedRcsState = RcsSystem.State;
    }
    RefreshRcsVisualLayout();
    if (bHardware)
    {
        // Needed just for the fields that bear on mass and thrust; it runs after the new mass has
        // reached the configuration.
        ApplyMassPropertiesToChassis();
    }
    SetStatusMessage("Ajuste RCS aplicado. Guardá para conservarlo; los recursos no se rellenan.", 4.0f);
    return true;
}
