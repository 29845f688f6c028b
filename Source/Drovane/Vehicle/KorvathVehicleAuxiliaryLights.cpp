// The twelve auxiliary lights that follow the headlights: eight amber markers between the grille slats and four cyan
// rock lights under the sides, one over each wheel; their switching and the report that checks them.
#include "Drovane/Vehicle/KorvathVehicle.h"

#include "Drovane/Shared/KorvathTextMatch.h"
#include "Drovane/Vehicle/KorvathMeshSection.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/Scene/BoxComponent.h"
#include "Engine/Scene/Material.h"
#include "Engine/Scene/MaterialInstanceDynamic.h"
#include "Engine/Scene/MaterialSlots.h"
#include "Engine/Scene/PointLightComponent.h"
#include "Engine/Scene/SpotLightComponent.h"

#include <cmath>
#include <numbers>

namespace
{
constexpr const char* GrilleAmberPath = "/Game/Materials/M_VGrilleAmber.M_VGrilleAmber";
constexpr const char* RockCyanPath = "/Game/Materials/M_VRockCyan.M_VRockCyan";
constexpr const char* SteelPath = "/Game/Materials/M_VSteel.M_VSteel";
// The lights are told apart by their place in AuxiliaryLights alone: indices 0 to 7 are grille
// markers and 8 to 11 rock lights. Switching and report both rely on it, so the build order and
// these counts must stay in step.
constexpr std::size_t GrilleMarkerCount = 8;
constexpr std::size_t RockLightCount = 4;

// cm: the marker centres sit midway between slats 8.75 cm apart.
double GrilleMarkerY(int Index)
{
    // Index 0 gives -30.625 and index 7 gives +30.625, so the row is centred on the vehicle.
    return 8.75 * Index - 30.625;
}

double RockLightX(int Index)
{
    // Indices 0 and 1 are at +145 and 2 and 3 at -145. Together with RockLightSide this gives the
    // order in which the report pairs the lights with WheelRoots.
    return Index < 2 ? 145.0 : -145.0;
}

double RockLightSide(int Index)
{
    return Index % 2 == 0 ? -1.0 : 1.0;
}

// -1 for a missing material or one without the parameter.
double ReadGlow(const UMaterialInstanceDynamic* Material)
{
    float Value = 0.0f;
    // The glow is 0 or 1 when all is well, so -1 cannot match either state and makes the report
    // invalid.
    return Material != nullptr && Material->GetScalarParameterValue("AuxiliaryGlow", Value) ? Value : -1.0;
}

FVector ChassisForward(const USceneComponent& Component)
{
    // The light's relative rotation turns its +X axis into the space of its parent, the chassis,
    // where the light's relative location is given too. The report can therefore combine the two
    // directly.
    return Component.GetRelativeRotation().RotateVector(FVector(1.0, 0.0, 0.0));
}
} // namespace

// Creates the two shared glow materials first, then the parts and lights that use them. One
// parameter change thus reaches every lens of a group. The chassis and BodyParts must exist before
// the call. Each call appends to the lists, so a second one would double them and fail the count
// check in the report.
void AKorvathVehicle::BuildAuxiliaryLights()
{
    // If a material does not load, its pointer stays null: the lenses keep the material given by
    // path, and the report turns invalid.
    if (UMaterial* Amber = UMaterial::Load(GrilleAmberPath))
    {
        GrilleMarkerMaterial = UMaterialInstanceDynamic::Create(Amber, this);
    }
    if (UMaterial* Cyan = UMaterial::Load(RockCyanPath))
    {
        RockLightMaterial = UMaterialInstanceDynamic::Create(Cyan, this);
    }
    // The corner marker faces of the body glow with the grille markers.
    for (UPrimitiveComponent* Part : BodyParts)
    {
        if (Part != nullptr && GrilleMarkerMaterial != nullptr &&
            KorvathText::StartsWithIgnoreCase(Part->GetName(), "FrontCornerAmber"))
        {
            FMaterialSlots::SetMaterial(Part, 0, GrilleMarkerMaterial);
        }
    }

    const FRotator None(0.0, 0.0, 0.0);
    for (int Index = 0; Index < static_cast<int>(GrilleMarkerCount); ++Index)
    {
        const double Y = GrilleMarkerY(Index);
        AddAssemblyPart(FormatPartName("GrilleMarkerHousing%d", Index), FVector(232.5, Y, 20.0), FVector(3.2, 5.2, 2.8),
                        None, SteelPath, nullptr, nullptr);
        UPrimitiveComponent* Lens =
            AddAssemblyPart(FormatPartName("GrilleMarkerLens%d", Index), FVector(234.35, Y, 20.0),
                            FVector(0.6, 4.1, 1.55), None, GrilleAmberPath, nullptr, nullptr);
        if (GrilleMarkerMaterial != nullptr)
        {
            // Replaces the plain amber with the shared instance, without which this lens would not
            // follow the glow parameter.
            FMaterialSlots::SetMaterial(Lens, 0, GrilleMarkerMaterial);
        }
        GrilleMarkerLenses.push_back(Lens);

        auto* Light = NewObject<UPointLightComponent>(this, FormatPartName("GrilleMarkerLight%d", Index));
        Light->SetupAttachment(Chassis);
        Light->SetMobility(EComponentMobility::Movable);
        // 0.85 cm in front of the lens centre, so the light starts ahead of the lens and housing
        // centres.
        Light->SetRelativeLocation(FVector(235.2, Y, 20.0));
        Light->SetIntensityUnits(ELightUnits::Candelas);
        Light->SetUseInverseSquaredFalloff(true);
        // The report fails any auxiliary light that does not cast shadows.
        Light->SetCastShadows(true);
        // Red over green over blue is the order the report demands of a grille marker; the rock
        // lights need the reverse.
        Light->SetLightColor(FLinearColor(1.0f, 0.12f, 0.008f));
        Light->SetIntensity(1.5f);
        Light->SetAttenuationRadius(28.0f);
        Light->SetSourceRadius(0.6f);
        Light->SetVolumetricScatteringIntensity(0.15f);
        // Attachment, mobility and the other settings come first, because SetupAttachment is meant
        // for a component that is not yet registered.
        Light->RegisterComponent();
        AuxiliaryLights.push_back(Light);
    }

    for (int Index = 0; Index < static_cast<int>(RockLightCount); ++Index)
    {
        const double X = RockLightX(Index);
        // The sign mirrors each Y position, so one set of numbers serves both sides of the
        // vehicle.
        const double S = RockLightSide(Index);
        AddAssemblyPart(FormatPartName("RockLightMount%d", Index), FVector(X, 97.5 * S, 16.3), FVector(12.0, 6.8, 1.2),
                        None, SteelPath, nullptr, nullptr);
        AddAssemblyPart(FormatPartName("RockLightHousing%d", Index), FVector(X, 100.0 * S, 15.0),
                        FVector(10.0, 9.6, 3.2), None, SteelPath, nullptr, nullptr);
        UPrimitiveComponent* Lens =
            AddAssemblyPart(FormatPartName("RockLightLens%d", Index), FVector(X, 105.05 * S, 14.6),
                            FVector(7.4, 0.6, 1.6), None, RockCyanPath, nullptr, nullptr);
        if (RockLightMaterial != nullptr)
        {
            FMaterialSlots::SetMaterial(Lens, 0, RockLightMaterial);
        }
        RockLightLenses.push_back(Lens);

        auto* Light = NewObject<USpotLightComponent>(this, FormatPartName("RockLight%d", Index));
        Light->SetupAttachment(Chassis);
        Light->SetMobility(EComponentMobility::Movable);
        Light->SetRelativeLocation(FVector(X, 105.9 * S, 14.6));
        // Down and about 5.7 degrees in, towards the tyre below.
        Light->SetRelativeRotation(FVector(0.0, -0.1 * S, -1.0).Rotation());
        Light->SetIntensityUnits(ELightUnits::Candelas);
        Light->SetUseInverseSquaredFalloff(true);
        Light->SetCastShadows(true);
        Light->SetCastVolumetricShadow(true);
        Light->SetLightColor(FLinearColor(0.012f, 0.4f, 1.0f));
        Light->SetIntensity(180.0f);
        // The reach must exceed the distance from the lamp to the wheel's sidewall point, or the
        // report says that the beam misses the wheel.
        Light->SetAttenuationRadius(210.0f);
        Light->SetSourceRadius(1.2f);
        Light->SetSoftSourceRadius(2.0f);
        Light->SetSourceLength(5.5f);
        Light->SetVolumetricScatteringIntensity(0.4f);
        Light->SetInnerConeAngle(32.0f);
        Light->SetOuterConeAngle(62.0f);
        Light->RegisterComponent();
        AuxiliaryLights.push_back(Light);
    }
}

// Worked out afresh on each call from the headlights and the command line. The flag can only hold
// the group off; it cannot light it without the headlights.
bool AKorvathVehicle::IsGrilleLightGroupOn() const
{
    return HeadlightsOn && !FCommandLine::HasFlag("KorvathGrilleLightsOff");
}

bool AKorvathVehicle::IsRockLightGroupOn() const
{
    return HeadlightsOn && !FCommandLine::HasFlag("KorvathRockLightsOff");
}

// Brings lights and lens glow in line with the present switches. It has to run after a change of
// HeadlightsOn, since the report compares the components with the switches and counts a stale
// state as invalid.
void AKorvathVehicle::ApplyAuxiliaryLights()
{
    const bool bGrilleOn = IsGrilleLightGroupOn();
    const bool bRockOn = IsRockLightGroupOn();
    for (std::size_t Index = 0; Index < AuxiliaryLights.size(); ++Index)
    {
        if (ULightComponent* Light = AuxiliaryLights[Index])
        {
            // The index picks the group, which is why an empty slot is skipped above and not
            // removed: removing it would shift a rock light into the grille range.
            Light->SetVisibility(Index < GrilleMarkerCount ? bGrilleOn : bRockOn, true);
        }
    }
    if (GrilleMarkerMaterial != nullptr)
    {
        GrilleMarkerMaterial->SetScalarParameterValue("AuxiliaryGlow", bGrilleOn ? 1.0f : 0.0f);
    }
    if (RockLightMaterial != nullptr)
    {
        RockLightMaterial->SetScalarParameterValue("AuxiliaryGlow", bRockOn ? 1.0f : 0.0f);
    }
}

// Compares what the components really show with what the switches ask for, and lists each light
// with its place on the screen. After the first checks bValid only ever goes from true to false,
// so one bad light is enough to fail the whole report.
FJsonObject AKorvathVehicle::BuildAuxiliaryLightsReport() const
{
    const bool bGrilleOn = IsGrilleLightGroupOn();
    const bool bRockOn = IsRockLightGroupOn();
    const double GrilleGlow = ReadGlow(GrilleMarkerMaterial);
    const double RockGlow = ReadGlow(RockLightMaterial);

    bool bValid = AuxiliaryLights.size() == GrilleMarkerCount + RockLightCount &&
                  GrilleMarkerLenses.size() == GrilleMarkerCount && RockLightLenses.size() == RockLightCount &&
                  GrilleMarkerMaterial != nullptr && RockLightMaterial != nullptr;
    // Each glow must match its own group's switch, so a group held off by its flag is valid at 0
    // while the other stands at 1.
    bValid = bValid && std::abs(GrilleGlow - (bGrilleOn ? 1.0 : 0.0)) <= 1e-8 &&
             std::abs(RockGlow - (bRockOn ? 1.0 : 0.0)) <= 1e-8;

    const APlayerController* PlayerController = Cast<APlayerController>(GetController());
    // Turns a chassis point into world space and then into screen coordinates. Without a player
    // controller, or when the projection fails, the entry says so and gives 0 for both
    // coordinates; validity is not affected.
    const auto Project = [this, PlayerController](const FVector& ChassisPoint, FJsonObject& Entry)
    {
        const FVector World =
            Chassis != nullptr ? Chassis->GetComponentTransform().TransformPosition(ChassisPoint) : ChassisPoint;
        FVector2D Screen(0.0, 0.0);
        const bool bProjected =
            PlayerController != nullptr && PlayerController->ProjectWorldLocationToScreen(World, Screen);
        Entry.SetBoolField("projected", bProjected);
        Entry.SetNumberField("x", bProjected ? Screen.X : 0.0);
        Entry.SetNumberField("y", bProjected ? Screen.Y : 0.0);
    };

    std::vector<FJsonValue> Lights;
    std::vector<FJsonValue> WheelSamples;
    for (std::size_t Index = 0; Index < AuxiliaryLights.size(); ++Index)
    {
        const ULightComponent* Light = AuxiliaryLights[Index];
        const bool bGrille = Index < GrilleMarkerCount;
        if (Light == nullptr)
        {
            // An empty slot fails the report and gets no entry, so the "lights" array can be
            // shorter than the list it comes from.
            bValid = false;
            continue;
        }
        const FVector Local = Light->GetRelativeLocation();
        const FLinearColor Color = Light->GetLinearLightColor();
        FJsonObject Entry;
        Entry.SetStringField("name", Light->GetName());
        Entry.SetBoolField("visible", Light->IsVisible());
        Entry.SetNumberField("candela", Light->GetIntensity());
        Entry.SetNumberField("localX", Local.X);
        Entry.SetNumberField("localY", Local.Y);
        Entry.SetNumberField("localZ", Local.Z);
        Project(Local, Entry);
        Entry.SetNumberField("red", Color.R);
        Entry.SetNumberField("green", Color.G);
        Entry.SetNumberField("blue", Color.B);
        if (Light->IsVisible() != (bGrille ? bGrilleOn : bRockOn) || !Light->GetCastShadows())
        {
            bValid = false;
        }
        if (bGrille)
        {
            // Single precision, as the slat positions are authored.
            const float SlatLeft = 8.75f * static_cast<float>(Index) - 35.0f;
            const float LocalY = static_cast<float>(Local.Y);
            // The distance to the nearer slat less 3.75. Marker 0 at -30.625 lies between -35 and
            // -26.25, 4.375 from both, which leaves 0.625; moved by 0.2 it would leave 0.425 and
            // fail the limit of 0.5.
            const float Clearance = std::min((SlatLeft + 8.75f) - LocalY, LocalY - SlatLeft) - 3.75f;
            Entry.SetNumberField("slatClearanceCm", Clearance);
            // The comparisons are negated so that a NaN fails them too.
            if (!(Clearance > 0.5f) || !(Light->GetIntensity() > 0.0f) || !(Color.R > Color.G && Color.G > Color.B))
            {
                bValid = false;
            }
        }
        else
        {
            // Light 8 belongs to wheel 0 and light 11 to wheel 3.
            const std::size_t Wheel = Index - GrilleMarkerCount;
            const USpotLightComponent* Spot = Cast<USpotLightComponent>(Light);
            const FVector Forward = ChassisForward(*Light);
            const double Radius = Spot != nullptr ? Spot->GetAttenuationRadius() : 0.0;
            Entry.SetNumberField("directionZ", Forward.Z);
            Entry.SetNumberField("radiusCm", Radius);
            // With fewer wheel roots than lights the pointer stays null, which makes the light
            // invalid below instead of reading past the end.
            const USceneComponent* Root = Wheel < WheelRoots.size() ? WheelRoots[Wheel] : nullptr;
            bool bContains = false;
            if (Root != nullptr)
            {
                const FVector Sidewall =
                    Root->GetRelativeTransform().TransformPosition(FVector(0.0, Wheel % 2 == 1 ? 12.0 : -12.0, 0.0));
                // Both points must be in chassis space, which holds while the wheel roots are
                // attached to the chassis. The sidewall point is 12 cm out from the wheel's
                // centre, with odd wheels on the positive side as in RockLightSide.
                const FVector ToSidewall = Sidewall - Local;
                const double Distance = ToSidewall.Size();
                const double OuterCone = Spot != nullptr ? Spot->GetOuterConeAngle() : 0.0;
                // Inside the beam means within reach and within the outer cone, taken as an angle
                // from the axis. At 62 degrees the limit is about 0.469, so a point 40 degrees off
                // (0.766) is inside and one 70 degrees off (0.342) is not. Testing for a distance
                // above 0 first keeps the division from running on zero.
                bContains = Distance < Radius && Distance > 0.0 &&
                            FVector::DotProduct(Forward, ToSidewall / Distance) >
                                std::cos(OuterCone * std::numbers::pi / 180.0);
                FJsonObject Sample;
                Sample.SetIntegerField("wheel", static_cast<std::int64_t>(Wheel));
                Project(Sidewall, Sample);
                WheelSamples.push_back(FJsonValue::MakeObject(std::move(Sample)));
            }
            // Reported for the reader only: bValid does not depend on it.
            Entry.SetBoolField("beamContainsWheelSidewall", bContains);
            // As built, the light has Z 14.6, a side distance of 105.9 and a direction Z of about
            // -0.995, so it meets all three limits.
            if (Spot == nullptr || !(Local.Z > 10.0) || !(std::abs(Local.Y) > 94.0) || !(Forward.Z < -0.9) ||
                !(Color.B > Color.G && Color.G > Color.R) || Root == nullptr)
            {
                bValid = false;
            }
        }
        Lights.push_back(FJsonValue::MakeObject(std::move(Entry)));
    }

    FJsonObject Report;
    Report.SetBoolField("grilleEnabled", bGrilleOn);
    Report.SetBoolField("rockEnabled", bRockOn);
    Report.SetIntegerField("grilleCount", static_cast<std::int64_t>(GrilleMarkerLenses.size()));
    Report.SetIntegerField("rockCount", static_cast<std::int64_t>(RockLightLenses.size()));
    Report.SetNumberField("grilleGlow", GrilleGlow);
    Report.SetNumberField("rockGlow", RockGlow);
    // These three totals come from CountAuxiliaryLightSample and do not change while a report is
    // built.
    Report.SetIntegerField("samples", AuxiliaryLightSamples);
    Report.SetIntegerField("failures", AuxiliaryLightFailures);
    Report.SetIntegerField("statesSeenMask", AuxiliaryLightStatesSeen);
    Report.SetBoolField("valid", bValid);
    Report.SetArrayField("lights", std::move(Lights));
    Report.SetArrayField("wheelSamples", std::move(WheelSamples));
    return Report;
}

// Runs the whole check once and adds its outcome to the totals. The report is built before the
// counters move, so the totals inside it do not yet include this sample.
void AKorvathVehicle::CountAuxiliaryLightSample()
{
    const FJsonObject Report = BuildAuxiliaryLightsReport();
    ++AuxiliaryLightSamples;
    bool bValid = false;
    // A report without the field counts as a failure, the same as one that says false.
    if (!Report.TryGetBoolField("valid", bValid) || !bValid)
    {
        ++AuxiliaryLightFailures;
    }
    // One bit for each combination: both groups off sets 1, grille alone 2, rock alone 4, both on
    // 8. A run that has seen the headlights off and on, with neither flag given, ends at 9.
    AuxiliaryLightStatesSeen |= 1 << ((IsRockLightGroupOn() ? 2 : 0) + (IsGrilleLightGroupOn() ? 1 : 0));
}
