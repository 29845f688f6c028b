// The height fog of the track: found in the map or made, and written from the weather's fog fields together with
// the volumetric settings the dust volumes render through.
#include "Drovane/Environment/KorvathEnvironment.h"
#include "Drovane/Environment/KorvathFogSettings.h"
#include "Drovane/SettingsPanel/Graphics/KorvathGraphicsSettings.h"
#include "Drovane/Shared/KorvathConsoleVariable.h"
#include "Engine/Framework/World.h"
#include "Engine/Scene/ExponentialHeightFog.h"
#include "Engine/Scene/SpotLightComponent.h"

#include <algorithm>

namespace
{
// Keeps the component shown for the dust volumes without any fog of its own.
constexpr float InvisibleFogDensity = 0.000001f;
constexpr float RouteLightFogScattering = 0.35f;
} // namespace

// Keeps the first actor that has a component, in the order GetActors yields them. Returns null
// without a world, or when the spawn or its component fails; a null FogComponent turns
// ApplyFogSettings into a no-op.
UExponentialHeightFogComponent* AKorvathEnvironment::FindOrSpawnFog()
{
    UWorld* World = GetWorld();
    if (World == nullptr)
    {
        return nullptr;
    }
    UExponentialHeightFogComponent* Found = nullptr;
    for (AExponentialHeightFog* Fog : World->GetActors<AExponentialHeightFog>())
    {
        UExponentialHeightFogComponent* Component = Fog->GetComponent();
        if (Component == nullptr)
        {
            // An actor without a component does not count as found, so a world holding only such
            // actors still gets a spawned fog.
            continue;
        }
        if (Found == nullptr)
        {
            Found = Component;
        }
        else
        {
            // ApplyFogSettings writes to one component only, so a second visible fog would add
            // haze that the weather values cannot change.
            Component->SetVisibility(false);
        }
    }
    if (Found == nullptr)
    {
        if (AExponentialHeightFog* Spawned = World->SpawnActor<AExponentialHeightFog>())
        {
            Found = Spawned->GetComponent();
        }
    }
    if (Found != nullptr)
    {
        // ApplyFogSettings moves the component to the weather's fog height at run time, which
        // needs movable mobility.
        Found->SetMobility(EComponentMobility::Movable);
    }
    return Found;
}

void AKorvathEnvironment::ApplyFogSettings()
{
    // This return also skips the console variables, the lamp scattering and the clearing of gusts
    // below.
    if (FogComponent == nullptr)
    {
        return;
    }
    // Sampled at this moment: a puff that starts or dies later affects the fog only at the next
    // call.
    const bool bPuffAlive = std::any_of(WheelDust.WheelDustPuffs.begin(), WheelDust.WheelDustPuffs.end(),
                                        [](const FKorvathWheelDustPuff& Puff) { return Puff.bActive; });
    const FKorvathWeatherActivity Activity = ComputeWeatherActivity(Weather, IsObstacleCourseTrack(), bPuffAlive);
    FKorvathGraphicsSettings::SetWeatherCompatibility(Activity.bCompatibility);

    FogComponent->SetFogDensity(Activity.bFog ? Weather.FogDensity : InvisibleFogDensity);
    // Read, changed and written back so that the layer's other values survive; a density left here
    // would add to Weather.FogDensity.
    FExponentialHeightFogData SecondLayer = FogComponent->GetSecondFogData();
    SecondLayer.FogDensity = 0.0f;
    FogComponent->SetSecondFogData(SecondLayer);
    FogComponent->SetFogMaxOpacity(1.0f);
    // FogHeight is in metres and the scene in centimetres: 2.5 puts the fog at Z = 250.
    FogComponent->SetWorldLocation(FVector(0.0, 0.0, static_cast<double>(Weather.FogHeight) * 100.0));
    FogComponent->SetFogHeightFalloff(Weather.FogFalloff);
    FogComponent->SetVolumetricFogAlbedo(MakeFogAlbedo(Weather.FogWarmth));
    FogComponent->SetVolumetricFogEmissive(FLinearColor(0.0f, 0.0f, 0.0f, 1.0f));
    FogComponent->SetVolumetricFogExtinctionScale(1.0f);
    FogComponent->SetVolumetricFogScatteringDistribution(0.2f);
    FogComponent->SetVolumetricFogDistance(16000.0f);
    FogComponent->SetVolumetricFogStartDistance(0.0f);
    FogComponent->SetVolumetricFogNearFadeInDistance(100.0f);
    FogComponent->SetVolumetricFog(Activity.bVolumeRenderer);
    // Follows bVolumeRenderer rather than bFog: with the renderer on and bFog off, the component
    // stays shown at InvisibleFogDensity.
    FogComponent->SetVisibility(Activity.bVolumeRenderer, false);

    const FKorvathFogGrid Grid = GetFogGrid(Weather.WeatherQuality);
    SetConsoleVariableInt("r.VolumetricFog", 1);
    SetConsoleVariableInt("r.LocalFogVolume", 1);
    SetConsoleVariableInt("r.LocalFogVolume.GlobalStartDistance", 0);
    SetConsoleVariableInt("r.LocalFogVolume.RenderIntoVolumetricFog", 1);
    SetConsoleVariableInt("r.LocalFogVolume.TileMaxInstanceCount", 48);
    SetConsoleVariableInt("r.VolumetricFog.GridPixelSize", Grid.PixelSize);
    SetConsoleVariableInt("r.VolumetricFog.GridSizeZ", Grid.SizeZ);

    // Reaches only the lights listed now; BuildTrackDressing empties the list, so lights built
    // afterwards need another call.
    for (USpotLightComponent* Light : RouteLights)
    {
        if (Light != nullptr)
        {
            Light->SetVolumetricScatteringIntensity(RouteLightFogScattering);
        }
    }
    // While dust stays on, running gusts are left alone, so changing a fog value does not restart
    // them.
    if (!Activity.bDust)
    {
        ClearDustGusts();
    }
}
