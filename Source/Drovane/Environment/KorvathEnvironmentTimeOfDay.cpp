// The time of day applied to the scene: everything follows from Hour each time, so any order of hour changes ends
// in the same scene. Each light, volume, material or component that is missing is left out.
#include "Drovane/Environment/KorvathEnvironment.h"

#include "Drovane/Environment/KorvathTimeOfDay.h"
#include "Engine/Scene/DirectionalLight.h"
#include "Engine/Scene/HierarchicalInstancedStaticMeshComponent.h"
#include "Engine/Scene/MaterialInstanceDynamic.h"
#include "Engine/Scene/PostProcessVolume.h"
#include "Engine/Scene/SkyLight.h"
#include "Engine/Scene/SpotLightComponent.h"

namespace
{
// A post-process volume applies a setting only when its bOverride flag is true, so each value is
// written together with its flag. The exposure bias is the one value that follows the hour; the
// others are constants.
void OverridePostProcess(FPostProcessSettings& Settings, float ExposureBias)
{
    Settings.bOverride_BloomIntensity = true;
    Settings.BloomIntensity = 0.18f;
    Settings.bOverride_AutoExposureMethod = true;
    // Manual exposure stops the picture from adapting to its own brightness. Without it a dark
    // night scene would be brightened again and the bias computed for the hour would lose its
    // effect.
    Settings.AutoExposureMethod = EAutoExposureMethod::Manual;
    Settings.bOverride_AutoExposureBias = true;
    Settings.AutoExposureBias = ExposureBias;
    Settings.bOverride_AutoExposureApplyPhysicalCameraExposure = true;
    Settings.bAutoExposureApplyPhysicalCameraExposure = false;
    Settings.bOverride_SceneLightingQuality = true;
    Settings.SceneLightingQuality = 1.25f;
    Settings.bOverride_FinalGatherQuality = true;
    Settings.FinalGatherQuality = 1.25f;
    Settings.bOverride_ReflectionQuality = true;
    Settings.ReflectionQuality = 1.5f;
    Settings.bOverride_RayLightingMode = true;
    Settings.RayLightingMode = ERayLightingMode::HitLightingForReflections;
    Settings.bOverride_FrontLayerTranslucencyReflections = true;
    Settings.bFrontLayerTranslucencyReflections = true;
    Settings.bOverride_MaxReflectionBounces = true;
    Settings.MaxReflectionBounces = 2;
}
} // namespace

void AKorvathEnvironment::ApplyTimeOfDay()
{
    const FKorvathTimeOfDay Lighting = ComputeKorvathTimeOfDay(Hour);
    // Kept in a member so that the night state outlives this call; the lighting record itself is
    // local.
    bNightLighting = Lighting.bNight;
    if (ADirectionalLight* Light = Sun.Get())
    {
        Light->SetActorRotation(Lighting.SunRotation);
        Light->GetLightComponent()->SetIntensity(Lighting.SunIntensity);
        Light->GetLightComponent()->SetLightColor(Lighting.SunColor, true);
    }
    if (ADirectionalLight* Light = Moon.Get())
    {
        // The moon gets only a rotation and an intensity here, so it keeps the colour it already
        // has, unlike the sun.
        Light->SetActorRotation(Lighting.MoonRotation);
        Light->GetLightComponent()->SetIntensity(Lighting.MoonIntensity);
    }
    if (ASkyLight* Light = Sky.Get())
    {
        Light->GetLightComponent()->SetIntensity(Lighting.SkyIntensity);
    }
    if (APostProcessVolume* Volume = Post.Get())
    {
        OverridePostProcess(Volume->Settings, Lighting.ExposureBias);
    }
    if (IsValid(NightMaterial))
    {
        NightMaterial->SetScalarParameterValue("NightBrightness", Lighting.NightBrightness);
    }
    // RouteLights and RouteLamps are matched by index: BuildArenaTowers adds one light per lamp in
    // lamp order. The size test below keeps a light dark when the lamp list is shorter than the
    // light list.
    for (std::size_t I = 0; I < RouteLights.size(); ++I)
    {
        if (USpotLightComponent* Light = RouteLights[I]; IsValid(Light))
        {
            // All four conditions must hold, so a disabled lamp stays dark at night and
            // bSceneSpotsDisabled darkens every route light, whatever the hour.
            const bool bLit =
                Lighting.bNight && !bSceneSpotsDisabled && I < RouteLamps.size() && RouteLamps[I].bEnabled;
            Light->SetVisibility(bLit, true);
        }
    }
    if (IsValid(Stars))
    {
        Stars->SetVisibility(Lighting.bNight, true);
    }
}
