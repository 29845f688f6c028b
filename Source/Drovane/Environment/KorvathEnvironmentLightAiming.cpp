// Aims each route light at its lamp's aim point, checked against the scene: a lamp whose aimed surface turns away
// from it keeps the dressing's light and housing. Each lens shows whether its lamp is powered either way.
#include "Drovane/Environment/KorvathEnvironment.h"

#include "Drovane/Environment/KorvathRoadFixtures.h"
#include "Drovane/Shared/KorvathTextMatch.h"
#include "Engine/Physics/HitResult.h"
#include "Engine/Physics/WorldCollision.h"
#include "Engine/Scene/HierarchicalInstancedStaticMeshComponent.h"
#include "Engine/Scene/SpotLightComponent.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr double CalibrationReachSquared = 2500.0; // cm²: a hit this near the aim point is the aimed surface
constexpr double TraceOvershoot = 5.0;             // cm past the aim point, into the surface
const FVector HousingScale(0.28, 0.95, 0.45);
const FVector LensScale(0.02, 0.78, 0.29);

FKorvathCourseVector ToCourse(const FVector& Point)
{
    return {Point.X, Point.Y, Point.Z};
}

// The components of that name that hold exactly Count instances: any other count belongs to another lamp list.
std::vector<UHierarchicalInstancedStaticMeshComponent*>
FindMatching(const std::vector<UHierarchicalInstancedStaticMeshComponent*>& Instances, const char* Name,
             std::int32_t Count)
{
    std::vector<UHierarchicalInstancedStaticMeshComponent*> Found;
    for (UHierarchicalInstancedStaticMeshComponent* Component : Instances)
    {
        if (IsValid(Component) && KorvathText::EqualsIgnoreCase(Component->GetName(), Name) &&
            Component->GetInstanceCount() == Count)
        {
            Found.push_back(Component);
        }
    }
    return Found;
}
} // namespace

void AKorvathEnvironment::AimRouteLights()
{
    const std::int32_t LampCount = static_cast<std::int32_t>(RouteLamps.size());
    const std::vector<UHierarchicalInstancedStaticMeshComponent*> Housings =
        FindMatching(Instances, "FloodTowerFixtures", 2 * LampCount);
    const std::vector<UHierarchicalInstancedStaticMeshComponent*> Lenses =
        FindMatching(Instances, "NightLampTowerLenses", LampCount);
    const FCollisionQueryParams Query("ArenaFloodlightCalibration", true);
    for (std::int32_t I = 0; I < LampCount; ++I)
    {
        FKorvathRouteLamp& Lamp = RouteLamps[static_cast<std::size_t>(I)];
        // A lens glows by its lamp's power alone, whether or not the lamp can be aimed.
        for (UHierarchicalInstancedStaticMeshComponent* Component : Lenses)
        {
            Component->SetCustomDataValue(I, 0, Lamp.bEnabled ? 1.0f : 0.0f, true);
        }
        USpotLightComponent* Light =
            I < static_cast<std::int32_t>(RouteLights.size()) ? RouteLights[static_cast<std::size_t>(I)] : nullptr;
        if (!IsValid(Light))
        {
            continue;
        }
        const FVector Source = Light->GetComponentLocation();
        const FVector Target = ToEngine(Lamp.Aim);
        const FVector Normal(Lamp.AimNormal.X, Lamp.AimNormal.Y, Lamp.AimNormal.Z);
        FHitResult Hit;
        if (LineTraceSingleByChannel(GetWorld(), Hit, Source, Target - Normal * TraceOvershoot,
                                     ECollisionChannel::Visibility, Query) &&
            FVector::DistSquared(Hit.ImpactPoint, Target) < CalibrationReachSquared)
        {
            Lamp.AimNormal = ToCourse(Hit.ImpactNormal);
        }
        const FKorvathCourseVector Position = ToCourse(Source / 100.0);
        const FKorvathCourseVector ToAim{Lamp.Aim.X - Position.X, Lamp.Aim.Y - Position.Y, Lamp.Aim.Z - Position.Z};
        const double Distance = std::max(std::sqrt(Dot(ToAim, ToAim)), 1e-12);
        const FKorvathCourseVector Towards{ToAim.X / Distance, ToAim.Y / Distance, ToAim.Z / Distance};
        if (Dot(Lamp.AimNormal, Towards) >= 0.0 || -Dot(Lamp.AimNormal, ToAim) <= 0.0)
        {
            continue;
        }
        Lamp.Light = Position;
        Light->SetWorldRotation((Target - Source).Rotation());
        // The outer cone first: the inner one is limited by it.
        Light->SetOuterConeAngle(static_cast<float>(Lamp.OuterConeDegrees));
        Light->SetInnerConeAngle(static_cast<float>(Lamp.InnerConeDegrees));
        Light->SetIntensity(static_cast<float>(Lamp.Intensity));
        Light->SetAttenuationRadius(static_cast<float>(Lamp.Range * 100.0));

        const FVector Beam = (Target - Source).GetSafeNormal(1e-8);
        const FQuat BeamRotation = Beam.Rotation().Quaternion();
        const std::size_t Housing = static_cast<std::size_t>(2 * I + 1);
        for (UHierarchicalInstancedStaticMeshComponent* Component : Housings)
        {
            Component->UpdateInstanceTransform(static_cast<std::int32_t>(Housing),
                                               FTransform(BeamRotation, Source - Beam * 20.0, HousingScale), false,
                                               true, true);
        }
        for (UHierarchicalInstancedStaticMeshComponent* Component : Lenses)
        {
            Component->UpdateInstanceTransform(I, FTransform(BeamRotation, Source - Beam * 4.5, LensScale), false, true,
                                               true);
        }
    }
}
