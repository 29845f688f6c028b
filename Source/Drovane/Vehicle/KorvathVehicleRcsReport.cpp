// What the game thread sees of the thruster kit: the status text of the settings panel and the "rcs" object of the
// run reports, both built from copies taken under the vehicle lock.
#include "Drovane/Vehicle/KorvathVehicle.h"

#include "Drovane/Rcs/KorvathRcsNozzleLayout.h"
#include "Drovane/Vehicle/KorvathRcsSettingsFile.h"
#include "Drovane/Vehicle/KorvathRcsStatusText.h"
#include "Engine/Scene/BoxComponent.h"
#include "Engine/Scene/MaterialInstanceDynamic.h"
#include "Engine/Scene/ProceduralMeshComponent.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <string>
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

// Null and destroyed entries fail IsValid and are skipped, so the result can be smaller than the
// vector; BuildRcsReport gives it as the number of meshes actually standing.
std::int32_t CountLive(const std::vector<UProceduralMeshComponent*>& Meshes)
{
    return static_cast<std::int32_t>(std::count_if(Meshes.begin(), Meshes.end(),
                                                   [](const UProceduralMeshComponent* Mesh) { return IsValid(Mesh); }));
}

std::string VectorText(const FVector& V)
{
    // The size passed to snprintf bounds the write: text that does not fit is cut and still
    // terminated. A vector (1, 0, -2.5) gives "X=1.000 Y=0.000 Z=-2.500".
    char Buffer[128];
    std::snprintf(Buffer, sizeof(Buffer), "X=%3.3f Y=%3.3f Z=%3.3f", V.X, V.Y, V.Z);
    return Buffer;
}

// "plumes", "visiblePlumes", "validVaporParameters", "mountsValid" and "mounts": the jets as drawn and the nozzles
// against the layout of the live configuration.
void AddRcsMeshFigures(const AKorvathVehicle& Vehicle, FJsonObject& Report)
{
    std::vector<FJsonValue> Plumes;
    std::int32_t Visible = 0;
    std::int32_t ValidParameters = 0;
    for (std::size_t Index = 0; Index < Vehicle.RcsPlumes.size(); ++Index)
    {
        const UProceduralMeshComponent* Jet = Vehicle.RcsPlumes[Index];
        // The validity test comes first, so an invalid jet is reported as not visible and is not
        // dereferenced.
        const bool bVisible = IsValid(Jet) && Jet->IsVisible();
        // Materials are matched to jets by index. If the material list is shorter, the remaining
        // jets get a null material and count as unreadable.
        const UMaterialInstanceDynamic* Material =
            Index < Vehicle.RcsVaporMaterials.size() ? Vehicle.RcsVaporMaterials[Index] : nullptr;
        float Density = 0.0f;
        // Density is filled by the call itself, so it means something just when bReadable is true;
        // a null material short-circuits before the call.
        const bool bReadable = Material != nullptr && Material->GetScalarParameterValue("Density", Density);
        Visible += bVisible ? 1 : 0;
        // The conditional binds looser than the && and the comparison, so the sum grows by 1 or 0.
        // A parameter that cannot be read is written below as density 0 but is not counted here,
        // which is how the report tells a real zero from an unreadable one.
        ValidParameters += bReadable && Density >= 0.0f ? 1 : 0;
        FJsonObject Entry;
        Entry.SetIntegerField("index", static_cast<std::int64_t>(Index));
        Entry.SetBoolField("visible", bVisible);
        Entry.SetNumberField("density", bReadable ? Density : 0.0f);
        Plumes.push_back(FJsonValue::MakeObject(std::move(Entry)));
    }
    Report.SetArrayField("plumes", std::move(Plumes));
    Report.SetIntegerField("visiblePlumes", Visible);
    Report.SetIntegerField("validVaporParameters", ValidParameters);

    // The layout is computed afresh from the present configuration, so the loop below compares
    // where the nozzles should be now with where their meshes were last placed. Meshes left behind
    // after a geometry change show up as a mount error.
    const FKorvathRcsNozzleLayout Layout = ComputeRcsNozzleLayout(Vehicle.GetConfigurationSnapshot());
    std::vector<FJsonValue> Mounts;
    // The verdict starts from the two counts, because the loop walks just the indices both lists
    // share. With 6 meshes against 8 nozzles it writes 6 mounts, each perhaps exact, and
    // mountsValid is still false. Two empty lists give true and no mounts.
    bool bValid = Vehicle.RcsNozzleMeshes.size() == Layout.Nozzles.size();
    for (std::size_t Index = 0; Index < Vehicle.RcsNozzleMeshes.size() && Index < Layout.Nozzles.size(); ++Index)
    {
        const UProceduralMeshComponent* Mesh = Vehicle.RcsNozzleMeshes[Index];
        const FKorvathRcsNozzle& Nozzle = Layout.Nozzles[Index];
        // The layout is in metres and the scene in centimetres: 1.3 m becomes 130 cm.
        const FVector Position(Nozzle.Position.X * 100.0, Nozzle.Position.Y * 100.0, Nozzle.Position.Z * 100.0);
        // The gas leaves opposite to the push, so a nozzle that thrusts up has its exhaust
        // pointing down.
        const FVector Exhaust(-Nozzle.ThrustDirection.X, -Nozzle.ThrustDirection.Y, -Nozzle.ThrustDirection.Z);
        // These starting values fail all three tests, so an invalid mesh makes the verdict false
        // and shows in the report as an error of 1e9 cm, alignment 0.
        double Error = 1e9;
        double Alignment = 0.0;
        bool bAttached = false;
        if (IsValid(Mesh))
        {
            // The location is relative to the parent, so the comparison holds for a mesh hung on
            // the chassis; bAttached checks that separately.
            Error = FVector::Dist(Mesh->GetRelativeLocation(), Position);
            // The nozzle's exhaust leaves along its own Z axis.
            Alignment = FQuat(Mesh->GetRelativeRotation()).GetAxisZ() | Exhaust;
            // Without the second test, a mesh with no parent would pass as attached on a vehicle
            // whose Chassis is null.
            bAttached = Mesh->GetAttachParent() == Vehicle.Chassis && Vehicle.Chassis != nullptr;
        }
        // The limits are a hundredth of a millimetre in position and, since the alignment is the
        // dot product of two directions, a cosine of 0.99999, which is about a quarter of a
        // degree. One bad mount keeps the verdict false for the rest of the loop.
        bValid = bValid && Error < 0.001 && Alignment > 0.99999 && bAttached;
        FJsonObject Entry;
        Entry.SetIntegerField("index", static_cast<std::int64_t>(Index));
        Entry.SetNumberField("mountErrorCm", Error);
        Entry.SetNumberField("exhaustAxisAlignment", Alignment);
        Entry.SetStringField("positionCm", VectorText(Position));
        Entry.SetStringField("exhaustDirection", VectorText(Exhaust));
        Mounts.push_back(FJsonValue::MakeObject(std::move(Entry)));
    }
    Report.SetBoolField("mountsValid", bValid);
    Report.SetArrayField("mounts", std::move(Mounts));
}
} // namespace

std::string AKorvathVehicle::BuildRcsStatusText() const
{
    FKorvathRcsStatusInputs Inputs;
    {
        // Settings, state and pause flag are copied in a single hold. ApplyRcsSettings also
        // replaces settings and published state in one hold, so the text cannot pair new settings
        // with the state from before them. The block ends before any text is built, which keeps
        // the hold short.
        FScopeLock Lock(VehicleLock);
        Inputs.Settings = RcsSystem.Settings;
        Inputs.State = PublishedRcsState;
        Inputs.bSimulationPaused = bSimulationPaused;
    }
    Inputs.bFlightArmed = RcsFlightState.Flying;
    Inputs.AutoRollLine = BuildAutoRollStatusText(false);
    return BuildKorvathRcsStatusText(Inputs);
}

// Copies what the physics step shares in one hold, then builds the JSON from the copies with the
// lock released. Mesh figures are read from the components directly, after that hold.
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
        // Copied together with the state, so that the mass and the air in one report belong to the
        // same moment.
        AppliedMassKg = AppliedMassProperties.MassKg;
    }
    const std::int32_t NozzleMeshes = CountLive(RcsNozzleMeshes);
    const std::int32_t PlumeMeshes = CountLive(RcsPlumes);
    const std::int32_t AperturesCut = RcsAperturesCut;

    FJsonObject Report;
    Report.SetObjectField("settings", WriteRcsSettingsJson(Settings));
    Report.SetObjectField("visuals", BuildRcsVisualReport());
    // Resolved by the same call as loading and saving, so the report names the file those two use.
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
    // Worked out from the two copies, not from the live system, so it agrees with the airKg
    // written above.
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
    // An installed kit needs all 8 openings cut in the body and a removed one needs none left. A
    // half-done cut, say 5, is false in both cases.
    Report.SetBoolField("integratedNozzles", Settings.Installed ? AperturesCut == 8 : AperturesCut == 0);
    Report.SetBoolField("volumeShaderReady", bRcsVolumeShaderReady);
    const double BodyMassKg = Chassis != nullptr ? Chassis->GetMass() : 0.0;
    // With the kit installed this is the mass last recorded in AppliedMassProperties; without it,
    // the mass the body itself reports, or 0 when there is no chassis.
    Report.SetNumberField("physicsBodyMassKg", Settings.Installed ? AppliedMassKg : BodyMassKg);
    Report.SetArrayField("forcesN", NumberArray(State.NozzleForcesN));
    Report.SetArrayField("targets", NumberArray(State.NozzleTargets));
    Report.SetArrayField("valves", NumberArray(State.NozzleValves));
    Report.SetStringField("controlModel", "direct_valve_distribution_with_optional_centered_stick_damping");
    // Called after the lock's block has closed; it takes its own configuration snapshot for the
    // layout.
    AddRcsMeshFigures(*this, Report);
    Report.SetStringField("rechargeMode",
                          Settings.FastRecharge ? "test_virtual_air_supply" : "physical_energy_limited_compressor");
    Report.SetStringField("model", "Isothermal ideal-gas tank, regulated thrust; optional virtual air refill for "
                                   "tests; simulation parameters, not Tesla calibration");
    return Report;
}
