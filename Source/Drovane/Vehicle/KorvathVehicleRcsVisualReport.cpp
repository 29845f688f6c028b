// The "visuals" object of the thruster report: the gas's appearance, its volumes and their precache state, the
// counters and timings of the visuals, every live cloud and every nozzle's contact. Builds from the members only.
#include "Drovane/Vehicle/KorvathVehicle.h"

#include "Drovane/Vehicle/KorvathPrecachedProceduralMeshComponent.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/Framework/World.h"
#include "Engine/Object/Class.h"
#include "Engine/Scene/LightComponent.h"
#include "Engine/Scene/ProceduralMeshComponent.h"

#include <cstdio>
#include <string>

namespace
{
// Fixed three decimals, so the report's vectors can be compared as text: (1, -2.5, 0) gives
// "X=1.000 Y=-2.500 Z=0.000".
std::string VectorText(const FVector& V)
{
    // snprintf writes at most 127 characters and a terminator here, so an absurdly large
    // coordinate is cut short instead of running past the buffer.
    char Buffer[128];
    std::snprintf(Buffer, sizeof(Buffer), "X=%3.3f Y=%3.3f Z=%3.3f", V.X, V.Y, V.Z);
    return Buffer;
}

// A count of zero gives 0 instead of the NaN of 0/0, so a report built before the first sample
// still holds plain numbers; a sum of 12 over 8 samples gives 1.5.
double Average(double Sum, std::int32_t Count)
{
    return Count > 0 ? Sum / Count : 0.0;
}

// One entry per gathered light that still exists, in gathering order.
std::vector<FJsonValue> BuildLightSourcesJson(const std::vector<TWeakObjectPtr<ULightComponent>>& Sources,
                                              const std::vector<FLinearColor>& IncidentColors)
{
    std::vector<FJsonValue> Entries;
    for (std::size_t Index = 0; Index < Sources.size(); ++Index)
    {
        // The list holds weak pointers: a light destroyed since it was gathered reads as null and
        // is left out. The array can therefore be shorter than the "lightSources" count, which is
        // the size of the whole list.
        const ULightComponent* Light = Sources[Index].Get();
        if (Light == nullptr)
        {
            continue;
        }
        // Colours are paired with lights by their index in the gathered list, not by their place
        // in the output, so skipping a dead light does not shift the colours of those after it. A
        // light beyond the end of the colours gets a default colour.
        const FLinearColor Incident = Index < IncidentColors.size() ? IncidentColors[Index] : FLinearColor();
        // The light's own colour goes under the plain keys, the colour stored at gathering under
        // the "incident" keys.
        const FLinearColor Own(Light->GetLightFColor());
        FJsonObject Entry;
        Entry.SetStringField("name", Light->GetName());
        Entry.SetStringField("class", Light->GetClass()->GetName());
        Entry.SetNumberField("intensity", Light->GetIntensity());
        Entry.SetNumberField("volumetricScatteringIntensity", Light->GetVolumetricScatteringIntensity());
        Entry.SetBoolField("useTemperature", Light->GetUseTemperature());
        Entry.SetNumberField("incidentRed", Incident.R);
        Entry.SetNumberField("incidentGreen", Incident.G);
        Entry.SetNumberField("incidentBlue", Incident.B);
        Entry.SetNumberField("red", Own.R);
        Entry.SetNumberField("green", Own.G);
        Entry.SetNumberField("blue", Own.B);
        Entries.push_back(FJsonValue::MakeObject(std::move(Entry)));
    }
    return Entries;
}
} // namespace

// The totals that need a walk over the volumes are taken first, then the flat keys are written,
// and the cloud and contact arrays come last. The counts of live clouds come from the same loop
// that lists them, so the two cannot disagree.
FJsonObject AKorvathVehicle::BuildRcsVisualReport() const
{
    std::int32_t PrecacheComponents = 0;
    std::int32_t CollectorCalls = 0;
    std::int32_t PendingComponents = 0;
    // Plumes and clouds are summed together. A volume that is not of the precaching class counts
    // in none of the three totals, so "vaporPrecacheComponents" can be smaller than the number of
    // volumes.
    for (const std::vector<UProceduralMeshComponent*>* Volumes : {&RcsPlumes, &RcsCloudMeshes})
    {
        for (UProceduralMeshComponent* Volume : *Volumes)
        {
            if (auto* Precached = Cast<UKorvathPrecachedProceduralMeshComponent>(Volume))
            {
                ++PrecacheComponents;
                CollectorCalls += Precached->CollectorCalls;
                // Counts the volumes still precaching at this moment; 0 with a nonzero component
                // count means that none is waiting.
                PendingComponents += Precached->IsPSOPrecaching() ? 1 : 0;
            }
        }
    }
    // Starting from the size check makes an incomplete pool report false; starting from true, an
    // empty pool would skip the loop and pass.
    bool bWorldSpace = RcsCloudMeshes.size() == static_cast<std::size_t>(RcsCloudPoolSize);
    for (const UProceduralMeshComponent* Cloud : RcsCloudMeshes)
    {
        // One failing cloud keeps the flag false for the rest. IsValid has to stand before the
        // calls on the cloud, and all three parts must be absolute: a location, rotation or scale
        // still relative would follow the parent component.
        bWorldSpace = bWorldSpace && IsValid(Cloud) && Cloud->IsUsingAbsoluteLocation() &&
                      Cloud->IsUsingAbsoluteRotation() && Cloud->IsUsingAbsoluteScale();
    }
    const UWorld* World = GetWorld();
    // Either the vehicle's own pause or the world's counts; without a world only the vehicle's is
    // asked.
    const bool bPaused = IsSimulationPaused() || (World != nullptr && World->IsPaused());
    const FKorvathRcsGasStatistics& Stats = RcsGasStatistics;

    FJsonObject Report;
    Report.SetObjectField("settings", RcsAppearance.ToJson());
    Report.SetBoolField("vaporPrecacheRequested", bRcsVaporPrecacheRequested);
    Report.SetIntegerField("vaporPrecacheComponents", PrecacheComponents);
    Report.SetIntegerField("vaporPrecacheCollectorCalls", CollectorCalls);
    Report.SetIntegerField("vaporPrecachePendingComponents", PendingComponents);
    Report.SetStringField("configurationPath", GetRcsAppearanceConfigurationPath());
    Report.SetStringField("loadStatus", RcsAppearanceLoadStatus);
    // This text and the zero below it are constants, not measurements, and read the same after
    // every run.
    Report.SetStringField("lighting", "Single scattering integrated along ray: actual scene light photometry, cones "
                                      "and collision visibility; zero self emission");
    Report.SetIntegerField("selfEmission", 0);
    Report.SetIntegerField("lightSources", static_cast<std::int64_t>(RcsLightSources.size()));
    Report.SetIntegerField("lightingQueries", RcsLightingQueries);
    Report.SetIntegerField("lightingRefreshes", RcsLightingRefreshes);
    Report.SetArrayField("sources", BuildLightSourcesJson(RcsLightSources, RcsLightIncidentColors));
    Report.SetBoolField("worldSpaceClouds", bWorldSpace);
    Report.SetBoolField("paused", bPaused);
    // The number of meshes that exist, not the intended RcsCloudPoolSize; "worldSpaceClouds" is
    // true only when the two agree.
    Report.SetIntegerField("poolCapacity", static_cast<std::int32_t>(RcsCloudMeshes.size()));
    Report.SetIntegerField("born", Stats.Born);
    Report.SetIntegerField("groundBorn", Stats.GroundBorn);
    Report.SetIntegerField("expired", Stats.Expired);
    Report.SetIntegerField("reused", Stats.Reused);
    Report.SetIntegerField("peakClouds", Stats.PeakClouds);
    Report.SetIntegerField("emittingMask", Stats.EmittingMask);
    Report.SetIntegerField("queries", Stats.Queries);
    Report.SetIntegerField("hits", Stats.Hits);
    Report.SetIntegerField("groundDetachments", Stats.GroundDetachments);
    Report.SetIntegerField("wallDeflections", Stats.WallDeflections);
    Report.SetNumberField("visualSeconds", RcsVisualSeconds);
    Report.SetNumberField("lastEmissionSeconds", Stats.LastEmissionSeconds);
    Report.SetNumberField("lastCloudSeconds", Stats.LastCloudSeconds);
    // Averaged over all updates, while "activeAverageCpuMs" further down has its own sum and is
    // divided by the active frames alone.
    Report.SetNumberField("averageCpuMs", Average(Stats.CpuMsSum, Stats.UpdateCount));
    Report.SetNumberField("maximumCpuMs", Stats.CpuMsMaximum);
    Report.SetNumberField("maximumCloudFrameTravelCm", Stats.MaximumCloudFrameTravelCm);
    Report.SetIntegerField("activeFrames", Stats.ActiveFrames);
    Report.SetNumberField("activeAverageCpuMs", Average(Stats.ActiveCpuMsSum, Stats.ActiveFrames));
    Report.SetNumberField("activeAverageFrameMs", Average(Stats.ActiveFrameMsSum, Stats.ActiveFrames));
    // GPU time has its own sample count, since it need not match the active frames: 30 ms over 10
    // samples is 3 ms, even if 40 frames were active.
    Report.SetNumberField("activeAverageGpuMs", Average(Stats.GpuMsSum, Stats.GpuSamples));
    Report.SetBoolField("saved", bRcsVisualCaptureSaved);
    Report.SetBoolField("savePreservedState", bRcsVisualSavePreservedState);

    APlayerController* Player = Cast<APlayerController>(GetController());
    std::vector<FJsonValue> Clouds;
    std::int32_t Active = 0;
    std::int32_t ActiveGround = 0;
    // Free slots are skipped, so an entry's place in the array is not its slot: with slots 2 and 5
    // live, entries 0 and 1 carry "slot" 2 and 5.
    for (std::int32_t Slot = 0; Slot < RcsCloudPoolSize; ++Slot)
    {
        const FKorvathRcsCloud& Cloud = RcsClouds[Slot];
        if (!Cloud.Active)
        {
            continue;
        }
        ++Active;
        ActiveGround += Cloud.Ground ? 1 : 0;
        FVector2D Screen(0.0, 0.0);
        // Without a player controller there is no view to project into, and the cloud is listed as
        // not projected.
        const bool bProjected = Player != nullptr && Player->ProjectWorldLocationToScreen(Cloud.PositionCm, Screen);
        FJsonObject Entry;
        Entry.SetIntegerField("slot", Slot);
        Entry.SetIntegerField("nozzle", Cloud.Nozzle);
        Entry.SetBoolField("ground", Cloud.Ground);
        Entry.SetNumberField("age", Cloud.Age);
        Entry.SetNumberField("lifetime", Cloud.Lifetime);
        Entry.SetNumberField("radiusCm", Cloud.RadiusCm);
        Entry.SetNumberField("heightCm", Cloud.HeightCm);
        Entry.SetStringField("positionCm", VectorText(Cloud.PositionCm));
        Entry.SetStringField("normal", VectorText(Cloud.Normal));
        Entry.SetBoolField("projected", bProjected);
        // Zeros stand in when the projection failed, whatever it left in Screen. Only "projected"
        // tells them from a cloud that really lies at the screen's origin.
        Entry.SetNumberField("screenX", bProjected ? Screen.X : 0.0);
        Entry.SetNumberField("screenY", bProjected ? Screen.Y : 0.0);
        Clouds.push_back(FJsonValue::MakeObject(std::move(Entry)));
    }
    Report.SetIntegerField("activeClouds", Active);
    Report.SetIntegerField("activeGroundClouds", ActiveGround);
    Report.SetArrayField("clouds", std::move(Clouds));

    std::vector<FJsonValue> Contacts;
    // Every nozzle gets an entry, with or without a hit, so here the array index and the nozzle
    // number are the same. Read "hit" before trusting the distance, point or normal.
    for (std::int32_t Nozzle = 0; Nozzle < static_cast<std::int32_t>(RcsNozzleContacts.size()); ++Nozzle)
    {
        const FKorvathRcsNozzleContact& Contact = RcsNozzleContacts[Nozzle];
        FJsonObject Entry;
        Entry.SetIntegerField("nozzle", Nozzle);
        Entry.SetBoolField("hit", Contact.Hit);
        Entry.SetNumberField("distanceCm", Contact.DistanceCm);
        Entry.SetStringField("component", Contact.Component);
        Entry.SetStringField("pointCm", VectorText(Contact.Point));
        Entry.SetStringField("normal", VectorText(Contact.Normal));
        Contacts.push_back(FJsonValue::MakeObject(std::move(Entry)));
    }
    Report.SetArrayField("contacts", std::move(Contacts));
    Report.SetArrayField("captures", RcsVisualCaptures);
    return Report;
}
