// The per-frame weather of the environment: wheel dust, the self-test sequence, the dust gusts and the trace, and
// the fog volumes they are drawn with. The simulation fills looks; this file copies them onto the components.
#include "Drovane/Environment/KorvathEnvironment.h"
#include "Drovane/Environment/KorvathFogSettings.h"

#include "Engine/Framework/Pawn.h"
#include "Engine/Framework/World.h"
#include "Engine/Physics/WorldCollision.h"
#include "Engine/Scene/ExponentialHeightFogComponent.h"
#include "Engine/Scene/LocalFogVolumeComponent.h"

#include <algorithm>
#include <cstdio>

namespace
{
// Makes a fixed pool of volumes, hidden and without density, so that no component has to be
// created while dust appears. Format must hold one integer field: "WheelDust_%02d" gives
// WheelDust_00, WheelDust_01 and so on.
std::vector<ULocalFogVolumeComponent*> CreateFogVolumes(AKorvathEnvironment& Owner, USceneComponent* Root,
                                                        std::int32_t Count, const char* Format, float Falloff,
                                                        float PhaseG, const FLinearColor& Albedo)
{
    std::vector<ULocalFogVolumeComponent*> Volumes;
    for (std::int32_t Index = 0; Index < Count; ++Index)
    {
        char Name[32];
        std::snprintf(Name, sizeof(Name), Format, Index);
        auto* Volume = NewObject<ULocalFogVolumeComponent>(&Owner, Name);
        Volume->SetupAttachment(Root);
        Volume->SetMobility(EComponentMobility::Movable);
        Volume->SetRadialFogExtinction(0.0f);
        Volume->SetHeightFogExtinction(0.0f);
        Volume->SetHeightFogFalloff(Falloff);
        Volume->SetFogPhaseG(PhaseG);
        Volume->SetFogAlbedo(Albedo);
        Volume->SetFogEmissive(FLinearColor(0.0f, 0.0f, 0.0f, 1.0f));
        Volume->SetVisibility(false);
        Volume->RegisterComponent();
        Volumes.push_back(Volume);
    }
    return Volumes;
}

// Copies the looks onto the volumes; a hidden volume keeps its last place and size.
template <std::size_t Count>
void ShowLooks(const std::array<FKorvathFogVolumeLook, Count>& Looks,
               const std::vector<ULocalFogVolumeComponent*>& Volumes, bool bWithAlbedo)
{
    // Stops at the shorter of the two lists, so before the volumes are created the call does
    // nothing.
    for (std::size_t Index = 0; Index < Count && Index < Volumes.size(); ++Index)
    {
        const FKorvathFogVolumeLook& Look = Looks[Index];
        ULocalFogVolumeComponent* Volume = Volumes[Index];
        if (Look.bVisible)
        {
            Volume->SetWorldLocationAndRotation(Look.Location, FQuat::Identity);
            Volume->SetWorldScale3D(FVector(Look.Scale, Look.Scale, Look.Scale));
            Volume->SetRadialFogExtinction(Look.RadialExtinction);
            Volume->SetHeightFogExtinction(Look.HeightExtinction);
            if (bWithAlbedo)
            {
                Volume->SetFogAlbedo(Look.Albedo);
            }
        }
        // Visibility is touched only when it changes. It comes after the place and size, so a
        // volume that appears never shows where it was last used.
        if (Volume->IsVisible() != Look.bVisible)
        {
            Volume->SetVisibility(Look.bVisible);
        }
    }
}
} // namespace

void AKorvathEnvironment::CreateDustVolumes()
{
    // A filled list means that the volumes exist; creating them again would reuse the same
    // component names.
    if (DustVolumes.empty())
    {
        DustVolumes = CreateFogVolumes(*this, Root, FKorvathWeatherGusts::VolumeCount, "WindDust_%02d", 80.0f, 0.25f,
                                       FLinearColor(0.68f, 0.43f, 0.20f, 1.0f));
    }
}

void AKorvathEnvironment::CreateWheelDustVolumes()
{
    if (WheelDustVolumes.empty())
    {
        // White is only a starting colour, since the wheel dust looks bring their own albedo. The
        // wind dust above keeps the sand colour it is created with, because its looks are shown
        // without albedo.
        WheelDustVolumes = CreateFogVolumes(*this, Root, FKorvathWheelDust::SlotCount, "WheelDust_%02d", 10.0f, 0.35f,
                                            FLinearColor::White);
    }
}

// Gusts are placed relative to the vehicle; without a vehicle or a root component they are placed
// around the world origin.
FVector AKorvathEnvironment::GetDustOrigin() const
{
    const APawn* Vehicle = PlayerVehicle.Get();
    const USceneComponent* VehicleRoot = Vehicle != nullptr ? Vehicle->GetRootComponent() : nullptr;
    return VehicleRoot != nullptr ? VehicleRoot->GetComponentLocation() : FVector::ZeroVector;
}

// The returned function keeps plain pointers to the world and the vehicle, so it must be used at
// once and not stored. Both callers build a new one for each call.
FKorvathWeatherGusts::FGroundProbe AKorvathEnvironment::MakeDustGround() const
{
    UWorld* World = GetWorld();
    const APawn* Vehicle = PlayerVehicle.Get();
    return [World, Vehicle](double X, double Y) -> std::optional<double>
    {
        FHitResult Hit;
        // The vehicle is ignored by the trace; otherwise a gust above it would take its roof for
        // the ground.
        const FCollisionQueryParams Params("WindDustGround", true, Vehicle);
        // The trace runs from 15 m down to 1 m below height 0, so ground outside that span is not
        // found. No world or no hit gives an empty result rather than height 0.
        if (World == nullptr || !LineTraceSingleByChannel(World, Hit, FVector(X, Y, 1500.0), FVector(X, Y, -100.0),
                                                          ECollisionChannel::Visibility, Params))
        {
            return std::nullopt;
        }
        return Hit.ImpactPoint.Z;
    };
}

void AKorvathEnvironment::SpawnDustGust()
{
    // This changes the simulation only. The new gust becomes visible when TickWeather next copies
    // the looks.
    WindDust.SpawnDustGust(Weather, GetDustOrigin(), MakeDustGround());
}

void AKorvathEnvironment::ClearDustGusts()
{
    WindDust.ClearDustGusts();
    // The cleared looks are copied at once, because TickWeather stops copying when dust is
    // switched off. Without this the last gust would hang still in the air.
    ShowLooks(WindDust.Volumes, DustVolumes, false);
}

void AKorvathEnvironment::ResetWheelDust()
{
    WheelDust.ResetWheelDust();
    // Needed for the same reason as in ClearDustGusts: TickWheelDust returns early once wheel dust
    // is off, so nobody else would hide the volumes.
    ShowLooks(WheelDust.Volumes, WheelDustVolumes, true);
}

// Returns without touching anything unless wheel dust is on, the vehicle exists, the full pool was
// created and a source for the vehicle's state is set.
void AKorvathEnvironment::TickWheelDust(float DeltaSeconds)
{
    if (!Weather.WheelDustEnabled || !(Weather.WheelDustIntensity > 0.0f) || !PlayerVehicle.IsValid() ||
        WheelDustVolumes.size() != FKorvathWheelDust::SlotCount || !VehicleStateSource)
    {
        return;
    }
    // Not every frame has to give an update. The vehicle's state is asked for only when a step is
    // due, and the simulation advances by that step, not by DeltaSeconds.
    const std::optional<float> Step = WheelDust.TakeUpdateStep(DeltaSeconds);
    if (!Step)
    {
        return;
    }
    const std::optional<FKorvathVehicleState> State = VehicleStateSource();
    if (!State)
    {
        return;
    }
    const std::int32_t Alive = WheelDust.Update(*Step, Weather, *State);
    ShowLooks(WheelDust.Volumes, WheelDustVolumes, true);
    // Whether the volume renderer is needed also depends on live wheel dust, which can start or
    // end without any change of settings. It is therefore decided again after each update, and the
    // fog component is switched only when the answer differs.
    const bool bRendererNeeded = ComputeWeatherActivity(Weather, IsObstacleCourseTrack(), Alive > 0).bVolumeRenderer;
    if (FogComponent != nullptr && FogComponent->IsVisible() != bRendererNeeded)
    {
        FogComponent->SetVolumetricFog(bRendererNeeded);
        FogComponent->SetVisibility(bRendererNeeded);
    }
}

FKorvathWeatherSample AKorvathEnvironment::SampleWeather() const
{
    FKorvathWeatherSample Sample;
    Sample.Seconds = WeatherSeconds;
    Sample.bFog = Weather.FogEnabled;
    Sample.bDust = Weather.DustEnabled;
    // Renderer and volumes are read from the components, so the sample records what is shown,
    // while the born and expired counts come from the simulation.
    Sample.bVolumeRenderer = FogComponent != nullptr && FogComponent->IsVisible();
    Sample.Born = WindDust.GustsBorn;
    Sample.Expired = WindDust.GustsExpired;
    double RadiusSum = 0.0;
    for (const ULocalFogVolumeComponent* Volume : DustVolumes)
    {
        if (!Volume->IsVisible())
        {
            continue;
        }
        ++Sample.ActiveVolumes;
        Sample.PeakDensity = std::max(Sample.PeakDensity, static_cast<double>(Volume->GetRadialFogExtinction()));
        // The scale times the unit radius gives centimetres, and the division gives metres. Two
        // visible volumes of 6 m and 10 m give a mean of 8 m.
        RadiusSum += Volume->GetComponentScale().X * ULocalFogVolumeComponent::UnitRadius / 100.0;
    }
    // With no visible volume the mean keeps its default, which avoids a division by zero.
    if (Sample.ActiveVolumes > 0)
    {
        Sample.MeanRadiusM = RadiusSum / Sample.ActiveVolumes;
    }
    return Sample;
}

// The order matters: the scripted switches are applied before the gusts move, so they act in the
// same frame, and the sample is taken last, so it shows the finished frame.
void AKorvathEnvironment::TickWeather(float DeltaSeconds)
{
    TickWheelDust(DeltaSeconds);
    WeatherSeconds += DeltaSeconds;
    if (bWeatherSequence)
    {
        if (const std::optional<std::int32_t> Step = WeatherSequence.Advance(WeatherSeconds))
        {
            // A step changes only the fog and dust switches; everything else stays as currently
            // set. Going through ApplyWeatherSettings also clears the gusts when the dust switch
            // flips.
            FKorvathWeatherSettings Settings = Weather;
            const FKorvathWeatherSequenceStep Switches = FKorvathWeatherSequence::GetStep(*Step);
            Settings.FogEnabled = Switches.bFogEnabled;
            Settings.DustEnabled = Switches.bDustEnabled;
            ApplyWeatherSettings(Settings);
        }
    }
    if (Weather.DustEnabled && Weather.DustIntensity > 0.0f)
    {
        WindDust.Tick(DeltaSeconds, Weather, GetDustOrigin(), MakeDustGround());
        ShowLooks(WindDust.Volumes, DustVolumes, false);
    }
    if (bWeatherTrace && WeatherTrace.IsSampleDue(DeltaSeconds))
    {
        WeatherTrace.Append(SampleWeather());
    }
}
