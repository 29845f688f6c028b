// The scene lights of the track, set up once when play begins: the sun, sky and post volume of the map (made when
// the map has none), the environment's own moon, the night material every lamp glows with, the stars, and the
// route lights aimed at their lamps' aim points.
#include "Drovane/Environment/KorvathEnvironment.h"

#include "Drovane/Shared/KorvathTextMatch.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Framework/World.h"
#include "Engine/Scene/DirectionalLight.h"
#include "Engine/Scene/HierarchicalInstancedStaticMeshComponent.h"
#include "Engine/Scene/Material.h"
#include "Engine/Scene/MaterialInstanceDynamic.h"
#include "Engine/Scene/MaterialSlots.h"
#include "Engine/Scene/PostProcessVolume.h"
#include "Engine/Scene/SkyLight.h"
#include "Engine/Scene/SpotLightComponent.h"

namespace
{
constexpr const char* RouteLampMaterialPath = "/Game/Materials/M_RouteLamp.M_RouteLamp";
constexpr float SunDiscDegrees = 0.54f;
constexpr FLinearColor MoonColor(0.5f, 0.65f, 1.0f, 1.0f); // sRGB

// The map's first actor of the class, else a new one with the default placement.
template <typename T> T* FindOrSpawn(UWorld& World, T* Current)
{
    if (Current != nullptr)
    {
        return Current;
    }
    if (T* Found = World.FindFirstActor<T>())
    {
        return Found;
    }
    return World.SpawnActor<T>();
}
} // namespace

void AKorvathEnvironment::SetUpSceneLighting()
{
    UWorld* World = GetWorld();
    if (World == nullptr)
    {
        return;
    }
    Sun = FindOrSpawn(*World, Sun.Get());
    Sky = FindOrSpawn(*World, Sky.Get());
    Post = FindOrSpawn(*World, Post.Get());
    if (UDirectionalLightComponent* Light = Sun.IsValid() ? Sun->GetLightComponent() : nullptr)
    {
        Light->SetMobility(EComponentMobility::Movable);
        Light->SetAtmosphereSunLight(true);
        Light->SetAtmosphereSunLightIndex(0);
        Light->SetLightSourceAngle(SunDiscDegrees);
        Light->SetContactShadowLength(35.0f, true);
    }
    if (USkyLightComponent* Light = Sky.IsValid() ? Sky->GetLightComponent() : nullptr)
    {
        Light->SetMobility(EComponentMobility::Movable);
        Light->SetRealTimeCapture(true);
    }
    if (Post.IsValid())
    {
        Post->bUnbound = true;
    }
    if (!Moon.IsValid())
    {
        Moon = World->SpawnActor<ADirectionalLight>();
    }
    if (UDirectionalLightComponent* Light = Moon.IsValid() ? Moon->GetLightComponent() : nullptr)
    {
        Light->SetMobility(EComponentMobility::Movable);
        Light->SetAtmosphereSunLight(true);
        Light->SetAtmosphereSunLightIndex(1);
        Light->SetLightSourceAngle(SunDiscDegrees);
        Light->SetLightColor(MoonColor, true);
    }

    if (NightMaterial == nullptr)
    {
        NightMaterial = UMaterialInstanceDynamic::Create(UMaterial::Load(RouteLampMaterialPath), this);
    }
    for (UHierarchicalInstancedStaticMeshComponent* Component : Instances)
    {
        if (Component == nullptr || !KorvathText::ContainsIgnoreCase(Component->GetName(), "NightLamp"))
        {
            continue;
        }
        FMaterialSlots::SetMaterial(Component, 0, NightMaterial);
        Component->SetNumCustomDataFloats(1);
        for (std::int32_t I = 0; I < Component->GetInstanceCount(); ++I)
        {
            Component->SetCustomDataValue(I, 0, 1.0f);
        }
        Component->MarkRenderStateDirty();
    }
    BuildStarField();

    RouteLamps = GetRouteLamps(EnsureTrackModel());
    bSceneSpotsDisabled = FCommandLine::HasFlag("KorvathSceneLightsOff");
    // The tower lenses are night lamps too, so the pass above already gave them their custom value.
    AimRouteLights();
}

std::int32_t AKorvathEnvironment::CountLitRouteLights() const
{
    std::int32_t Lit = 0;
    for (const USpotLightComponent* Light : RouteLights)
    {
        Lit += IsValid(Light) && Light->IsVisible() ? 1 : 0;
    }
    return Lit;
}
