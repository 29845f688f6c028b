// The thruster vapour shows only the scene's light: the lights that reach each jet and cloud, their shadows and the
// open sky above it, gathered on the game thread and written into the volume's material parameters.
#include "Drovane/Vehicle/KorvathVehicle.h"

#include "Drovane/Vehicle/KorvathRcsLightCandidate.h"
#include "Engine/Framework/World.h"
#include "Engine/Physics/WorldCollision.h"
#include "Engine/Render/VolumeMaterial.h"
#include "Engine/Scene/DirectionalLightComponent.h"
#include "Engine/Scene/MaterialInstanceDynamic.h"
#include "Engine/Scene/PointLightComponent.h"
#include "Engine/Scene/SkyAtmosphere.h"
#include "Engine/Scene/SkyLightComponent.h"
#include "Engine/Scene/SpotLightComponent.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
// s: the vapour's light follows the scene twenty times a second, per gathering and per volume.
constexpr float RefreshSeconds = 0.05f;
// Both slot counts come from the material's own parameter set, whose name arrays are indexed up to
// them below.
constexpr std::int32_t DirectionalSlots = FVolumeMaterialParameters::DirectionalSlots;
constexpr std::int32_t LocalSlots = FVolumeMaterialParameters::LocalSlots;
// cm: how far towards a directional light its shadow is looked for.
constexpr double DirectionalShadowReach = 30000.0;
// cm: a visibility segment leaves this much clear at each end, so the surface a point sits on does not hide it.
constexpr double TraceEndClearance = 2.0;
// A local light's brightness is 10000 x candela; this brings it to lux at 1 m.
constexpr float LocalBrightnessScale = 0.0001f;
// The sky's share of the ambient light that reaches the vapour.
constexpr float AmbientScale = 0.04f;
// cm^2: a lamp touching the volume scores as one 10 cm away.
constexpr double MinimumScoreDistanceSquared = 100.0;
// cm, world: the sky rays, straight up and tilted 36.87 degrees either way along world X, each 200 m long.
const FVector SkyRays[3] = {FVector(0.0, 0.0, 20000.0), FVector(12000.0, 0.0, 16000.0),
                            FVector(-12000.0, 0.0, 16000.0)};
constexpr FLinearColor NoLight{0.0f, 0.0f, 0.0f, 1.0f};

// Asked both when lights are gathered and when they are applied, since a light can be switched off
// between the two.
bool IsLit(const ULightComponent& Light)
{
    return Light.IsLightShown() && Light.GetIntensity() > 0.0f;
}

// The colour with its alpha at 1: only red, green and blue carry light.
FLinearColor Opaque(const FLinearColor& Color)
{
    return {Color.R, Color.G, Color.B, 1.0f};
}

// Alpha is set back to 1 instead of summed, so adding several lights leaves it unchanged.
FLinearColor AddLight(const FLinearColor& Sum, const FLinearColor& Light)
{
    return {Sum.R + Light.R, Sum.G + Light.G, Sum.B + Light.B, 1.0f};
}

// The fourth component carries a scalar beside the vector, such as an attenuation radius or a cone
// cosine.
FLinearColor ToParameter(const FVector& V, double W)
{
    return {static_cast<float>(V.X), static_cast<float>(V.Y), static_cast<float>(V.Z), static_cast<float>(W)};
}

// A step that cannot be counted (negative or not finite) advances no timer.
float UsableStep(float StepSeconds)
{
    return std::isfinite(StepSeconds) && StepSeconds > 0.0f ? StepSeconds : 0.0f;
}

double Degrees(double Radians)
{
    return Radians * 180.0 / std::numbers::pi;
}
} // namespace

// Collects the scene's lights into two parallel lists, where entry i of the colours belongs to
// entry i of the sources. Calls that come too early leave the previous lists in use by
// ApplyRcsVaporLighting.
void AKorvathVehicle::RefreshRcsVaporLighting(float StepSeconds)
{
    RcsLightingRefreshTimer += UsableStep(StepSeconds);
    if (RcsLightingRefreshTimer < RefreshSeconds)
    {
        return;
    }
    // Reset to zero without carrying the excess: one 0.2 s frame causes a single gathering, not
    // four.
    RcsLightingRefreshTimer = 0.0f;
    // Emptied before the world is checked, so without a world the volumes find no lights instead
    // of old ones.
    RcsLightSources.clear();
    RcsLightIncidentColors.clear();
    UWorld* World = GetWorld();
    if (World == nullptr)
    {
        return;
    }

    // The first atmosphere that is shown is used and any others are ignored.
    const USkyAtmosphereComponent* Atmosphere = nullptr;
    for (ASkyAtmosphere* Actor : World->GetActors<ASkyAtmosphere>())
    {
        const USkyAtmosphereComponent* Component = Actor->GetComponent();
        if (Component != nullptr && Component->IsAtmosphereShown())
        {
            Atmosphere = Component;
            break;
        }
    }

    FLinearColor SunSum = NoLight;
    FLinearColor SkySum = NoLight;
    for (AActor* Actor : World->GetActors<AActor>())
    {
        for (UActorComponent* Component : Actor->GetComponents())
        {
            ULightComponent* Light = Cast<ULightComponent>(Component);
            if (Light == nullptr || !IsLit(*Light))
            {
                continue;
            }
            const ELightComponentType Type = Light->GetLightType();
            if (Type == ELightComponentType::Sky)
            {
                // Sky lights only feed the ambient colour. They never enter the source list, so
                // they take no slot and no shadow rays.
                SkySum = AddLight(SkySum, Opaque(Light->GetLinearLightColor()) * Light->GetIntensity());
                continue;
            }
            const bool bDirectional = Type == ELightComponentType::Directional;
            const float Kind = bDirectional ? 1.0f : LocalBrightnessScale;
            // A local light of 50 candela has a brightness of 500000, which the scale turns into
            // 50. A volumetric scattering intensity of zero makes the light black for the vapour.
            FLinearColor Incident =
                Opaque(Light->GetLinearLightColor()) *
                (Light->ComputeLightBrightness() * Light->GetVolumetricScatteringIntensity() * Kind);
            if (bDirectional)
            {
                const auto* Directional = static_cast<const UDirectionalLightComponent*>(Light);
                if (Atmosphere != nullptr && Directional->IsUsedAsAtmosphereSunLight())
                {
                    // Dims and tints the sun by the air it crosses before its colour goes into
                    // both the source list and the ambient sum.
                    Incident = Incident * Atmosphere->GetTransmittanceToLight(*Directional);
                }
                SunSum = AddLight(SunSum, Incident);
            }
            RcsLightSources.emplace_back(Light);
            RcsLightIncidentColors.push_back(Opaque(Incident));
        }
    }
    // A product, not a sum: sky 1 and sun 10 give 0.4, and with no directional light the ambient
    // is black however bright the sky light is.
    RcsAmbientColor = {AmbientScale * SkySum.R * SunSum.R, AmbientScale * SkySum.G * SunSum.G,
                       AmbientScale * SkySum.B * SunSum.B, 1.0f};
}

// Chooses the lights that matter to one volume and writes them with their shadows into its
// material. Each slot has its own timer, so callers need distinct slot numbers; jets pass their
// nozzle index. Between refreshes the material keeps the values last written.
void AKorvathVehicle::ApplyRcsVaporLighting(UMaterialInstanceDynamic* Material, std::int32_t Slot, const FVector& Base,
                                            const FVector& Axis, double RadiusCm, double LengthCm, float StepSeconds)
{
    if (Material == nullptr || Slot < 0 || Slot >= RcsLitVolumeCount)
    {
        return;
    }
    float& Timer = RcsLightingTimers[static_cast<std::size_t>(Slot)];
    Timer += UsableStep(StepSeconds);
    if (Timer < RefreshSeconds)
    {
        return;
    }
    Timer = 0.0f;
    // The timer has already restarted here, so a bad placement keeps the old lighting and is tried
    // again only after the next interval.
    if (Base.ContainsNaN() || Axis.ContainsNaN() || !std::isfinite(RadiusCm) || !std::isfinite(LengthCm))
    {
        return;
    }
    ++RcsLightingRefreshes;
    const FVolumeMaterialParameterNames& Names = FVolumeMaterialParameterNames::Get();

    // Shadow is sampled at three places along the axis, 15, 50 and 85 cm into a 100 cm jet, so a
    // volume can be partly shaded.
    const FVector Near = Base + Axis * (0.15 * LengthCm);
    const FVector Middle = Base + Axis * (0.5 * LengthCm);
    const FVector Far = Base + Axis * (0.85 * LengthCm);
    const FVector Samples[3] = {Near, Middle, Far};
    // Radius of the sphere around the middle that encloses the whole cylinder: length 100 and
    // radius 36 give about 61.6 cm.
    const double VolumeRadius = std::sqrt(LengthCm * LengthCm / 4.0 + RadiusCm * RadiusCm);

    std::int32_t DirectionalUsed = 0;
    std::vector<FKorvathRcsLightCandidate> Candidates;
    const std::size_t SourceCount = std::min(RcsLightSources.size(), RcsLightIncidentColors.size());
    for (std::size_t Index = 0; Index < SourceCount; ++Index)
    {
        // A light can disappear between gathering and use, so the handle is checked each time.
        const ULightComponent* Light = RcsLightSources[Index].Get();
        if (Light == nullptr || !IsLit(*Light))
        {
            continue;
        }
        const FLinearColor& Incident = RcsLightIncidentColors[Index];
        if (Light->GetLightType() == ELightComponentType::Directional)
        {
            // Directional lights are taken in the order they were gathered, without ranking; those
            // beyond the last slot are skipped.
            if (DirectionalUsed >= DirectionalSlots)
            {
                continue;
            }
            // A light's forward vector is the way it shines, so the shadow rays and the material
            // need its opposite.
            const FVector TowardLight = -Light->GetForwardVector();
            float Visible[3];
            for (std::int32_t Sample = 0; Sample < 3; ++Sample)
            {
                Visible[Sample] =
                    TraceRcsLightVisibility(Samples[Sample], Samples[Sample] + TowardLight * DirectionalShadowReach);
            }
            Material->SetVectorParameterValue(Names.DirDirection[DirectionalUsed], ToParameter(TowardLight, 0.0));
            Material->SetVectorParameterValue(Names.DirColor[DirectionalUsed], Incident);
            Material->SetVectorParameterValue(Names.DirShadow[DirectionalUsed],
                                              {Visible[0], Visible[1], Visible[2], 0.0f});
            ++DirectionalUsed;
            continue;
        }
        const auto* Local = Cast<UPointLightComponent>(Light);
        if (Local == nullptr)
        {
            continue;
        }
        const FVector FromLight = Middle - Local->GetComponentLocation();
        const double Distance = FromLight.Size();
        // A lamp reaching 500 cm is dropped once it is more than 561.6 cm from the middle of a
        // volume of radius 61.6.
        if (Distance > VolumeRadius + Local->GetAttenuationRadius())
        {
            continue;
        }
        if (const auto* Spot = Cast<USpotLightComponent>(Local); Spot != nullptr && Distance > 0.0)
        {
            const double Cosine = std::clamp(FVector::Dot(Spot->GetForwardVector(), FromLight / Distance), -1.0, 1.0);
            // Widens the cone by the angle the volume fills as seen from the lamp. At 200 cm, a
            // radius of 61.6 adds about 18 degrees, so a 30 degree spot counts up to about 48
            // degrees off its axis. The cap at 1 keeps asin defined when the lamp is inside the
            // sphere.
            const double Subtended = Degrees(std::asin(std::min(VolumeRadius / std::max(Distance, 1.0), 1.0)));
            if (Degrees(std::acos(Cosine)) > Spot->GetOuterConeAngle() + Subtended)
            {
                continue;
            }
        }
        // Measured from the volume's surface: a lamp inside the vapour is as close as a lamp can be.
        const double Gap = std::max(Distance - VolumeRadius, 0.0);
        const double Score = Incident.GetLuminance() / std::max(Gap * Gap, MinimumScoreDistanceSquared);
        // NaN has no place in an ordering and would upset the sort below.
        if (!std::isnan(Score))
        {
            Candidates.push_back({static_cast<std::int32_t>(Index), Score});
        }
    }
    // The material remembers earlier values, so unused slots are blacked out; otherwise a sun that
    // was switched off would go on lighting the vapour.
    for (std::int32_t Empty = DirectionalUsed; Empty < DirectionalSlots; ++Empty)
    {
        Material->SetVectorParameterValue(Names.DirColor[Empty], NoLight);
        Material->SetVectorParameterValue(Names.DirShadow[Empty], NoLight);
    }

    // Candidates past the last local slot after sorting do not light this volume, and no shadow
    // rays are spent on them.
    SortRcsLightCandidates(Candidates);
    const std::int32_t LocalUsed = std::min<std::int32_t>(static_cast<std::int32_t>(Candidates.size()), LocalSlots);
    for (std::int32_t Used = 0; Used < LocalUsed; ++Used)
    {
        const std::size_t Index = static_cast<std::size_t>(Candidates[static_cast<std::size_t>(Used)].SourceIndex);
        // The cast and the unchecked pointer rest on the loop above, which admitted only live
        // point lights, spots included.
        const auto* Local = static_cast<const UPointLightComponent*>(RcsLightSources[Index].Get());
        const auto* Spot = Cast<USpotLightComponent>(Local);
        const FVector Position = Local->GetComponentLocation();
        const double DegreesToRadians = std::numbers::pi / 180.0;
        // A cosine of -1 stands for 180 degrees, so a plain point light has no direction outside
        // its cone. A spot with a 60 degree outer angle gives 0.5.
        const double OuterCosine = Spot != nullptr ? std::cos(Spot->GetOuterConeAngle() * DegreesToRadians) : -1.0;
        const double InnerCosine = Spot != nullptr ? std::cos(Spot->GetInnerConeAngle() * DegreesToRadians) : -1.0;
        float Visible[3];
        for (std::int32_t Sample = 0; Sample < 3; ++Sample)
        {
            Visible[Sample] = TraceRcsLightVisibility(Samples[Sample], Position);
        }
        Material->SetVectorParameterValue(Names.LocalPosition[Used],
                                          ToParameter(Position, Local->GetAttenuationRadius()));
        Material->SetVectorParameterValue(Names.LocalDirection[Used],
                                          ToParameter(Local->GetForwardVector(), OuterCosine));
        Material->SetVectorParameterValue(Names.LocalColor[Used], RcsLightIncidentColors[Index]);
        // The three samples leave the fourth component free, so the inner cone's cosine travels
        // here while the outer one goes with the direction.
        Material->SetVectorParameterValue(Names.LocalShadow[Used],
                                          {Visible[0], Visible[1], Visible[2], static_cast<float>(InnerCosine)});
    }
    for (std::int32_t Empty = LocalUsed; Empty < LocalSlots; ++Empty)
    {
        Material->SetVectorParameterValue(Names.LocalColor[Empty], NoLight);
    }

    float OpenRays = 0.0f;
    for (const FVector& Ray : SkyRays)
    {
        // Each open ray adds a third of the ambient light: with one of the three blocked, the
        // vapour gets two thirds of it.
        OpenRays += TraceRcsLightVisibility(Middle, Middle + Ray);
    }
    Material->SetVectorParameterValue("AmbientIrradiance", RcsAmbientColor * (OpenRays / 3.0f));
}

// Gives 1 for an open segment and 0 for a blocked one, with nothing between. The query counter
// rises even when no trace is made.
float AKorvathVehicle::TraceRcsLightVisibility(const FVector& From, const FVector& To)
{
    ++RcsLightingQueries;
    const FVector Segment = To - From;
    const double Length = Segment.Size();
    UWorld* World = GetWorld();
    // Segments of 4 cm or less would have nothing left after the clearance at both ends and count
    // as open. Written as a negated comparison, the test also catches a NaN length.
    if (World == nullptr || !(Length > 2.0 * TraceEndClearance))
    {
        return 1.0f;
    }
    const FVector Unit = Segment / Length;
    FHitResult Hit;
    // The call excludes no actor, so the vehicle's own body can shade its vapour where it answers
    // the Visibility channel.
    const bool bBlocked =
        LineTraceSingleByChannel(World, Hit, From + Unit * TraceEndClearance, To - Unit * TraceEndClearance,
                                 ECollisionChannel::Visibility, FCollisionQueryParams("RcsVisualLight", true));
    return bBlocked ? 0.0f : 1.0f;
}
