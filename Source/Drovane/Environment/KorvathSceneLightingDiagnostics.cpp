// The lamp entries and lighting counts of the track measurement report: each route lamp's designed values beside
// those of its spot light, whether the light sees its target and where the target falls on the screen; towers,
// lights, stud lamps and lamp posts counted.
#include "Drovane/Environment/KorvathEnvironment.h"

#include "Drovane/Course/KorvathRouteLamp.h"
#include "Drovane/Environment/KorvathFixtureLookup.h"
#include "Engine/Core/Vector2D.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/Scene/HierarchicalInstancedStaticMeshComponent.h"
#include "Engine/Scene/SpotLightComponent.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace
{
constexpr double TargetLift = 2.0;            // cm off the aimed surface, so the surface itself does not occlude
constexpr double TargetReachSquared = 2500.0; // cm^2: a hit within 50 cm of the target is the target
constexpr double LampPostTolerance = 0.001;
const FVector LampPostScale(0.09, 0.09, 3.8); // the 9 x 9 x 380 cm post of the older lamps
constexpr double DegreesPerRadian = 180.0 / std::numbers::pi;

// Course data is in metres and engine positions in centimetres, so an aim at X = 12.5 becomes
// 1250. Distances taken from engine positions are divided by 100 before they go into the report.
FVector ToEngine(const FKorvathCourseVector& Metres)
{
    return FVector(Metres.X, Metres.Y, Metres.Z) * 100.0;
}

bool IsLampPost(const FVector& Scale)
{
    return std::abs(Scale.X - LampPostScale.X) <= LampPostTolerance &&
           std::abs(Scale.Y - LampPostScale.Y) <= LampPostTolerance &&
           std::abs(Scale.Z - LampPostScale.Z) <= LampPostTolerance;
}
} // namespace

// Writes one entry per route lamp, pairing RouteLamps and RouteLights by index, so both arrays
// have to keep the same order. Designed values come from the lamp and the "actual" ones from the
// light component. A null ProjectionController is allowed and merely marks each target as not
// projected.
void AKorvathEnvironment::AddSceneLightingDiagnostics(FJsonObject& Out,
                                                      const APlayerController* ProjectionController) const
{
    std::int32_t Perimeter = 0;
    std::int32_t Shadowed = 0;
    std::int32_t Unoccluded = 0;
    std::vector<FJsonValue> Entries;
    // One probe serves the traces of the whole loop.
    FKorvathMeasurementProbe Probe = MakeMeasurementProbe(EKorvathProbeGroup::ArenaFloodlightVisibility);
    for (std::size_t I = 0; I < RouteLamps.size(); ++I)
    {
        const FKorvathRouteLamp& Lamp = RouteLamps[I];
        Perimeter += Lamp.bLargeTower ? 1 : 0;
        FJsonObject Entry;
        Entry.SetNumberField("index", static_cast<double>(I));
        Entry.SetNumberField("targetLux", Lamp.AimIlluminance);
        Entry.SetNumberField("peakCandela", Lamp.Intensity);
        Entry.SetNumberField("outerConeDeg", Lamp.OuterConeDegrees);
        // The cone angles are stored as half angles from the beam axis, so an outer cone of 30
        // gives a full beam of 60.
        Entry.SetNumberField("beamFullAngleDeg", 2.0 * Lamp.OuterConeDegrees);
        Entry.SetNumberField("innerFullAngleDeg", 2.0 * Lamp.InnerConeDegrees);
        Entry.SetNumberField("rangeM", Lamp.Range);
        Entry.SetNumberField("targetX", Lamp.Aim.X);
        Entry.SetNumberField("targetY", Lamp.Aim.Y);
        Entry.SetNumberField("targetZ", Lamp.Aim.Z);
        Entry.SetBoolField("nightEnabled", Lamp.bEnabled);
        // Stays false for a lamp without a valid light, so such a lamp is reported as not reaching
        // its target.
        bool bUnoccluded = false;
        // RouteLights may be shorter than RouteLamps or hold an invalid light. The entry then
        // carries the designed values but none of the keys read from the light, so a reader must
        // expect those to be absent.
        if (const USpotLightComponent* Light = I < RouteLights.size() ? RouteLights[I] : nullptr; IsValid(Light))
        {
            const FVector Source = Light->GetComponentLocation();
            const FVector Forward = Light->GetForwardVector();
            const FVector AimNormal(Lamp.AimNormal.X, Lamp.AimNormal.Y, Lamp.AimNormal.Z);
            const FVector Target = ToEngine(Lamp.Aim) + AimNormal * TargetLift;
            const std::optional<FHitResult> Hit = Probe.Trace(Source, Target);
            // No hit means a clear path. A hit 40 cm from the target gives 1600 and still counts
            // as reaching it, while one 60 cm away gives 3600 and counts as blocked.
            bUnoccluded = !Hit || FVector::DistSquared(Hit->ImpactPoint, Target) < TargetReachSquared;
            Unoccluded += bUnoccluded ? 1 : 0;
            const FVector SourceMetres = Source / 100.0;
            Entry.SetBoolField("movable", Light->GetMobility() == EComponentMobility::Movable);
            Entry.SetBoolField("active", Light->IsVisible());
            Entry.SetNumberField("horizontalThrowM",
                                 std::hypot(SourceMetres.X - Lamp.Aim.X, SourceMetres.Y - Lamp.Aim.Y));
            // Positive when the light points down: a Forward.Z of -0.5 gives 30 degrees. The clamp
            // keeps rounding slightly past 1 from turning asin into NaN.
            Entry.SetNumberField("downwardPitchDeg", std::asin(std::clamp(-Forward.Z, -1.0, 1.0)) * DegreesPerRadian);
            Entry.SetNumberField("actualCandela", Light->GetIntensityInCandelas());
            Entry.SetNumberField("actualOuterConeDeg", Light->GetOuterConeAngle());
            Entry.SetNumberField("actualInnerConeDeg", Light->GetInnerConeAngle());
            Entry.SetNumberField("actualRangeM", Light->GetAttenuationRadius() / 100.0);
            // Distance in metres from the aim point to the light, measured along the surface
            // normal instead of world Z, so it also holds for an aim on a sloping surface.
            const double Height = FVector::DotProduct(SourceMetres - ToEngine(Lamp.Aim) / 100.0, AimNormal);
            // Zero when the beam meets the surface head-on. The lower clamp at 0 caps the tilt at
            // 90 degrees for a light that points away from the surface.
            const double Tilt = std::acos(std::clamp(-FVector::DotProduct(Forward, AimNormal), 0.0, 1.0));
            const double Area = ComputeBeamFootprintArea(Height, Tilt, Light->GetOuterConeAngle() / DegreesPerRadian);
            // An area above 1e20 is treated as having no usable size: the flag is set and the
            // number left out, so read the flag before looking for actualConeAreaM2.
            Entry.SetBoolField("footprintClippedByScene", Area > 1e20);
            if (Area < 1e20)
            {
                Entry.SetNumberField("actualConeAreaM2", Area);
            }
            // The conditional binds looser than &&, so a light adds one when it is both visible
            // and casting shadows; a hidden shadow caster adds nothing.
            Shadowed += Light->IsVisible() && Light->GetCastShadows() ? 1 : 0;
        }
        Entry.SetBoolField("unoccludedTarget", bUnoccluded);
        FVector2D Screen;
        // Projects the aim point itself, without the lift used for the trace. Screen is read
        // further down just when this succeeded.
        const bool bProjected = ProjectionController != nullptr &&
                                ProjectionController->ProjectWorldLocationToScreen(ToEngine(Lamp.Aim), Screen);
        Entry.SetBoolField("projected", bProjected);
        if (bProjected)
        {
            Entry.SetNumberField("screenX", Screen.X);
            Entry.SetNumberField("screenY", Screen.Y);
        }
        Entries.push_back(FJsonValue::MakeObject(std::move(Entry)));
    }

    std::int64_t GuideLights = 0;
    std::int64_t LampPosts = 0;
    // Sums the instances of each component whose name starts with the prefix. The tower lenses,
    // "NightLampTowerLenses", do not match and stay out of the guide-light count.
    for (const UHierarchicalInstancedStaticMeshComponent* Component :
         FindKorvathFixtures(Instances, "NightLampMeshes", EKorvathNameMatch::Prefix))
    {
        GuideLights += Component->GetInstanceCount();
    }
    for (const UHierarchicalInstancedStaticMeshComponent* Component :
         FindKorvathFixtures(Instances, "SteelFixtures", EKorvathNameMatch::Prefix))
    {
        for (const FTransform& Transform : GetInstances(Component, false))
        {
            LampPosts += IsLampPost(Transform.GetScale3D()) ? 1 : 0;
        }
    }

    const auto Towers = static_cast<std::int32_t>(RouteLamps.size());
    Out.SetNumberField("arenaTowerCount", Towers);
    Out.SetNumberField("perimeterTowerCount", Perimeter);
    // Lamps without bLargeTower make up the interior count: 10 lamps with 6 large ones give 4.
    Out.SetNumberField("interiorTowerCount", Towers - Perimeter);
    // Counts the slots of RouteLights, including those whose light failed the validity check
    // above.
    Out.SetNumberField("sceneSpotlightCount", static_cast<double>(RouteLights.size()));
    Out.SetNumberField("shadowedSceneLights", Shadowed);
    Out.SetNumberField("guideLightCount", static_cast<double>(GuideLights));
    Out.SetNumberField("legacyLampPostCount", static_cast<double>(LampPosts));
    Out.SetNumberField("unoccludedSpotTargets", Unoccluded);
    Out.SetBoolField("sceneSpotsDisabled", bSceneSpotsDisabled);
    Out.SetArrayField("sceneSpotlights", std::move(Entries));
}
