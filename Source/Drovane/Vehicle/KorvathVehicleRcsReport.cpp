// What the game thread sees of the thruster kit: the status text of the settings panel and the "rcs" object of the
// run reports, both built from copies taken under the vehicle lock.
#include "Drovane/Vehicle/KorvathVehicle.h"

#include "Drovane/Vehicle/KorvathRcsSettingsFile.h"
#include "Drovane/Vehicle/KorvathRcsStatusText.h"
#include "Engine/Scene/BoxComponent.h"

#include <array>
#include <cstddef>
#include <vector>

namespace
{
template <std::size_t N> std::vector<FJsonValue> NumberArray(const std::array<double, N>& Values)
{
    std::vector<FJsonValue> Elements;
    Elements.reserve(N);
    for (const double Value : Values)
    {
        Elements.push_back(FJsonValue::MakeNumber(Value));
    }
    return Elements;
}
} // namespace

std::string AKorvathVehicle::BuildRcsStatusText() const
{
    FKorvathRcsStatusInputs Inputs;
    {
        FScopeLock Lock(VehicleLock);
        Inputs.Settings = RcsSystem.Settings;
        Inputs.State = PublishedRcsState;
        Inputs.bSimulationPaused = bSimulationPaused;
    }
    Inputs.bFlightArmed = RcsFlightState.Flying;
    Inputs.AutoRollLine = BuildAutoRollStatusText(false);
    return BuildKorvathRcsStatusText(Inputs);
}

FJsonObject AKorvathVehicle::BuildRcsReport() const
{
    FKorvathRcsSettings Settings;
    FKorvathRcsState State;
    bool bPaused = false;
    double AppliedMassKg = 0.0;
    {
        FScopeLock Lock(VehicleLock);
        Settings = RcsSystem.Settings;
        State = PublishedRcsState;
        bPaused = bSimulationPaused;
        AppliedMassKg = AppliedMassProperties.MassKg;
    }
    // The gas visuals make no nozzle, jet or cloud meshes yet and the body shell has no apertures cut.
    const std::int32_t NozzleMeshes = 0;
    const std::int32_t PlumeMeshes = 0;
    const std::int32_t AperturesCut = 0;

    FJsonObject Report;
    Report.SetObjectField("settings", WriteRcsSettingsJson(Settings));
    Report.SetObjectField("visuals", FJsonObject());
    Report.SetStringField("configurationPath", GetRcsConfigurationPath(Switches.Files.RcsConfigurationPath));
    Report.SetBoolField("armed", State.bArmed);
    Report.SetBoolField("paused", bPaused);
    Report.SetBoolField("charging", State.bCharging);
    Report.SetBoolField("reserve", State.bReserve);
    Report.SetBoolField("saturated", State.bSaturated);
    Report.SetNumberField("airKg", State.AirKg);
    Report.SetNumberField("energyKwh", State.EnergyKwh);
    Report.SetNumberField("pressureBar", State.PressureBar);
    Report.SetNumberField("consumedKg", State.ConsumedKg);
    Report.SetNumberField("rechargedKg", State.RechargedKg);
    Report.SetNumberField("energyUsedKwh", State.EnergyUsedKwh);
    Report.SetNumberField("impulseNs", State.ImpulseNs);
    Report.SetNumberField("flowKgS", State.FlowKgS);
    Report.SetNumberField("hoverCollective", State.HoverCollective);
    Report.SetNumberField("compressorKw", State.CompressorKw);
    Report.SetNumberField("fastRechargeRemainingSeconds", GetRcsFastRechargeRemainingSeconds(Settings, State));
    Report.SetNumberField("pitchReferenceRadSS", State.PitchReferenceRadSS);
    Report.SetNumberField("pitchRequestedRadSS", State.PitchRequestedRadSS);
    Report.SetNumberField("pitchAllocatedRadSS", State.PitchAllocatedRadSS);
    Report.SetNumberField("pitchInertiaRatio", State.PitchInertiaRatio);
    Report.SetNumberField("rollAllocationErrorRadSS", State.RollAllocationErrorRadSS);
    Report.SetBoolField("pitchLimited", State.bPitchLimited);
    Report.SetIntegerField("nozzleCount", NozzleMeshes);
    Report.SetIntegerField("plumeCount", PlumeMeshes);
    Report.SetIntegerField("hullCount", 0);
    Report.SetIntegerField("aperturesCut", AperturesCut);
    Report.SetBoolField("integratedNozzles", Settings.Installed ? AperturesCut == 8 : AperturesCut == 0);
    Report.SetBoolField("volumeShaderReady", false);
    const double BodyMassKg = Chassis != nullptr ? Chassis->GetMass() : 0.0;
    Report.SetNumberField("physicsBodyMassKg", Settings.Installed ? AppliedMassKg : BodyMassKg);
    Report.SetArrayField("forcesN", NumberArray(State.NozzleForcesN));
    Report.SetArrayField("targets", NumberArray(State.NozzleTargets));
    Report.SetArrayField("valves", NumberArray(State.NozzleValves));
    Report.SetStringField("controlModel", "direct_valve_distribution_with_optional_centered_stick_damping");
    Report.SetArrayField("plumes", {});
    Report.SetIntegerField("visiblePlumes", 0);
    Report.SetIntegerField("validVaporParameters", 0);
    Report.SetBoolField("mountsValid", NozzleMeshes == 8);
    Report.SetArrayField("mounts", {});
    Report.SetStringField("rechargeMode",
                          Settings.FastRecharge ? "test_virtual_air_supply" : "physical_energy_limited_compressor");
    Report.SetStringField("model", "Isothermal ideal-gas tank, regulated thrust; optional virtual air refill for "
                                   "tests; simulation parameters, not Tesla calibration");
    return Report;
}
