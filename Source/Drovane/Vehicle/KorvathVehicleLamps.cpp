// The visible vehicle's lamps and gauges: headlights on the driver's switch, rear lamps for braking or with the
// headlights, the instrument glow and needles, and the rear-lamp report.
#include "Drovane/Vehicle/KorvathVehicle.h"

#include "Drovane/Course/KorvathSurfaceQueries.h"
#include "Drovane/Environment/KorvathEnvironment.h"
#include "Drovane/Vehicle/KorvathLampModes.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/Scene/BoxComponent.h"
#include "Engine/Scene/LightComponent.h"
#include "Engine/Scene/MaterialInstanceDynamic.h"
#include "Engine/Scene/SpotLightComponent.h"

#include <cmath>

namespace
{
// Lamp state is kept in a few members (HeadlightsOn, RearLampBrakeLevel, RearLampMode,
// InstrumentGlowOn) and pushed from there to lights and material instances, with null entries
// skipped. The headlight switch also refreshes the rear lamps, since their mode depends on both
// the brake level and the headlights. Rear lamps and instrument glow are written only when their
// state changes, while the needles are placed on every update. The diagnostics read the same
// members and the live components, and add screen positions projected through the player's
// controller.
void SetScalarOnAll(const std::vector<UMaterialInstanceDynamic*>& Materials, std::string_view Name, float Value)
{
    for (UMaterialInstanceDynamic* Material : Materials)
    {
        if (Material != nullptr)
        {
            Material->SetScalarParameterValue(Name, Value);
        }
    }
}
} // namespace

void AKorvathVehicle::SetHeadlights(bool bOn)
{
    // Stored before anything else because UpdateRearLampGlow, called at the end, reads it to
    // choose the rear mode.
    HeadlightsOn = bOn;
    for (ULightComponent* Light : VehicleLights)
    {
        if (Light != nullptr)
        {
            Light->SetVisibility(bOn, true);
        }
    }
    const float Glow = bOn ? 1.0f : 0.0f;
    SetScalarOnAll(FrontLampMaterials, "HeadlightGlow", Glow);
    SetScalarOnAll(FrontHaloMaterials, "HeadlightGlow", Glow);
    ApplyAuxiliaryLights();
    UpdateRearLampGlow();
}

void AKorvathVehicle::UpdateRearLampGlow()
{
    {
        // The lock covers only the copy of BrakeLightLevel. Everything after it works on
        // RearLampBrakeLevel, so lights and materials are not touched while the lock is held.
        FScopeLock Lock(VehicleLock);
        RearLampBrakeLevel = BrakeLightLevel;
    }
    const EKorvathRearLampMode Mode = GetRearLampMode(RearLampBrakeLevel, HeadlightsOn);
    // An unchanged mode ends here, which spares the lights and materials a rewrite on each call.
    // The brake level above has already been refreshed for the report.
    if (static_cast<std::int32_t>(Mode) == RearLampMode)
    {
        return;
    }
    RearLampMode = static_cast<std::int32_t>(Mode);
    const float Intensity = GetRearLightIntensity(Mode);
    // bRearSpotsOff hides only the spot lights; the lens and halo glow below still follow the
    // mode.
    const bool bVisible = Mode != EKorvathRearLampMode::Off && !bRearSpotsOff;
    for (ULightComponent* Light : RearLights)
    {
        if (Light != nullptr)
        {
            Light->SetIntensity(Intensity);
            Light->SetVisibility(bVisible, true);
        }
    }
    SetScalarOnAll(RearLampMaterials, "RearGlow", GetRearGlow(Mode));
    SetScalarOnAll(RearHaloMaterials, "RearGlow", GetRearGlow(Mode));
}

void AKorvathVehicle::UpdateInstruments()
{
    const FKorvathVehicleState Snapshot = GetStateSnapshot();
    const std::int32_t GlowOn = Snapshot.bEngineRunning && !bInstrumentsOff ? 1 : 0;
    // The material parameter is written only when the glow switches, not on each update.
    if (GlowOn != InstrumentGlowOn)
    {
        InstrumentGlowOn = GlowOn;
        SetScalarOnAll(InstrumentMaterials, "InstrumentGlow", static_cast<float>(GlowOn));
    }
    for (std::size_t Index = 0; Index < GaugeNeedles.size(); ++Index)
    {
        const std::int32_t Needle = static_cast<std::int32_t>(Index);
        const double Angle = GetGaugeNeedleAngle(GetGaugeNeedleValue(Needle, Snapshot.Speed, Snapshot.EngineRpm));
        // The dial centers lie 18 cm apart: needle 0 at Y -45, needle 1 at Y -27.
        // BuildHeadlightDiagnostics samples its gauge marks around the same Y and Z, so the two
        // have to move together.
        const FVector Center(54.5, 18.0 * Needle - 45.0, 71.0);
        // The angle is in radians in the Y-Z plane: 0 points along +Y and a quarter turn along +Z.
        // The needle is 4.5 long, just short of the sampled marks at 4.7.
        const FVector Tip = Center + FVector(0.0, std::cos(Angle), std::sin(Angle)) * 4.5;
        PlaceCylinderBetween(this, GaugeNeedles[Index], Center, Tip, 0.35);
    }
}

FVector AKorvathVehicle::GetChassisLocation() const
{
    const USceneComponent* Root = GetRootComponent();
    // This is the root component's location, or the world origin when there is no root.
    return Root != nullptr ? Root->GetComponentLocation() : FVector::ZeroVector;
}

// Appends one entry per call, even when the point cannot be projected. In that case x and y are 0,
// which is also a possible screen position, so a reader has to check "projected" first. Without a
// chassis the local point is taken as a world point.
void AKorvathVehicle::BuildLampProjectionJson(std::vector<FJsonValue>& Lamps, const std::string& Kind,
                                              std::int32_t Index, const FVector& ChassisLocalPoint) const
{
    const FVector World =
        Chassis != nullptr ? Chassis->GetComponentTransform().TransformPosition(ChassisLocalPoint) : ChassisLocalPoint;
    FVector2D Screen(0.0, 0.0);
    const APlayerController* PlayerController = Cast<APlayerController>(GetController());
    const bool bProjected =
        PlayerController != nullptr && PlayerController->ProjectWorldLocationToScreen(World, Screen);
    FJsonObject Entry;
    Entry.SetStringField("kind", Kind);
    Entry.SetIntegerField("index", Index);
    Entry.SetBoolField("projected", bProjected);
    Entry.SetNumberField("x", bProjected ? Screen.X : 0.0);
    Entry.SetNumberField("y", bProjected ? Screen.Y : 0.0);
    Lamps.push_back(FJsonValue::MakeObject(std::move(Entry)));
}

FJsonObject AKorvathVehicle::BuildLightDiagnostics() const
{
    FJsonObject Report;
    Report.SetBoolField("headlights", HeadlightsOn);
    // The level copied by the last UpdateRearLampGlow, the one the reported mode was chosen from,
    // and not a fresh read of BrakeLightLevel.
    Report.SetNumberField("serviceBrake", RearLampBrakeLevel);
    Report.SetIntegerField("mode", RearLampMode);
    Report.SetIntegerField("lightCount", static_cast<std::int64_t>(RearLights.size()));
    Report.SetIntegerField("lensMaterialCount", static_cast<std::int64_t>(RearLampMaterials.size()));
    Report.SetIntegerField("haloMaterialCount", static_cast<std::int64_t>(RearHaloMaterials.size()));
    Report.SetBoolField("spotsDisabled", bRearSpotsOff);

    const APlayerController* PlayerController = Cast<APlayerController>(GetController());
    const USceneComponent* Root = GetRootComponent();
    const FVector RootForward = Root != nullptr ? Root->GetForwardVector() : FVector(1.0, 0.0, 0.0);
    AKorvathEnvironment* Environment = SceneController.Get();
    std::vector<FJsonValue> Lamps;
    for (std::size_t Index = 0; Index < RearLights.size(); ++Index)
    {
        const USpotLightComponent* Spot = Cast<USpotLightComponent>(RearLights[Index]);
        // An entry that is not a spot light is left out, so "lamps" can be shorter than
        // lightCount.
        if (Spot == nullptr)
        {
            continue;
        }
        FJsonObject Lamp;
        Lamp.SetBoolField("visible", Spot->IsVisible());
        Lamp.SetNumberField("candela", Spot->GetIntensity());
        Lamp.SetBoolField("movable", Spot->GetMobility() == EComponentMobility::Movable);
        Lamp.SetBoolField("inverseSquared", Spot->GetUseInverseSquaredFalloff());
        Lamp.SetBoolField("castsShadows", Spot->GetCastShadows());
        // 1 when the spot points straight back, 0 when sideways and -1 when straight ahead.
        Lamp.SetNumberField("rearwardDot", -FVector::DotProduct(RootForward, Spot->GetForwardVector()));
        Lamp.SetNumberField("radiusM", Spot->GetAttenuationRadius() * 0.01);
        Lamp.SetStringField("color", Spot->GetLightFColor().ToString());
        float Glow = 0.0f;
        // Lens materials are matched to lights by index, so both lists must be filled in the same
        // order. With no material or no parameter the "glow" field is left out instead of being
        // reported as 0.
        if (Index < RearLampMaterials.size() && RearLampMaterials[Index] != nullptr &&
            RearLampMaterials[Index]->GetScalarParameterValue("RearGlow", Glow))
        {
            Lamp.SetNumberField("glow", Glow);
        }

        FVector2D Lens(0.0, 0.0);
        const bool bLens = PlayerController != nullptr &&
                           PlayerController->ProjectWorldLocationToScreen(Spot->GetComponentLocation(), Lens);
        Lamp.SetBoolField("lensProjected", bLens);
        Lamp.SetNumberField("lensX", bLens ? Lens.X : 0.0);
        Lamp.SetNumberField("lensY", bLens ? Lens.Y : 0.0);

        // A point 4.1 m behind the chassis origin and 62 cm to one side: index 0 takes the
        // negative side, any other index the positive one.
        const FVector LocalGround(-410.0, Index == 0 ? -62.0 : 62.0, 0.0);
        FVector Ground =
            Chassis != nullptr ? Chassis->GetComponentTransform().TransformPosition(LocalGround) : LocalGround;
        if (Environment != nullptr)
        {
            // The world is in cm and the course in metres. X 12000 is sampled at 120, and a height
            // of 0.5 comes back as 50 + 2 = 52 cm, the extra 2 cm keeping the point just above the
            // surface. Without an environment the transformed chassis point keeps its own Z.
            Ground.Z =
                SampleCourseSurface(Environment->EnsureTrackModel(), Ground.X * 0.01, Ground.Y * 0.01, 10000.0).Height *
                    100.0 +
                2.0;
        }
        FVector2D GroundScreen(0.0, 0.0);
        const bool bGround =
            PlayerController != nullptr && PlayerController->ProjectWorldLocationToScreen(Ground, GroundScreen);
        Lamp.SetBoolField("groundProjected", bGround);
        Lamp.SetNumberField("groundX", bGround ? GroundScreen.X : 0.0);
        Lamp.SetNumberField("groundY", bGround ? GroundScreen.Y : 0.0);
        Lamps.push_back(FJsonValue::MakeObject(std::move(Lamp)));
    }
    Report.SetArrayField("lamps", std::move(Lamps));
    return Report;
}
