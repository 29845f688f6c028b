// The "arenaLighting" block of the track measurement report: an estimate of the direct illuminance that the shown
// route lights put on the road samples, with the scene's collision deciding what each light sees. No indirect
// light, no tone mapping.
#include "Drovane/Environment/KorvathEnvironment.h"

#include "Drovane/Course/KorvathIlluminationSummary.h"
#include "Drovane/Course/KorvathLightingSample.h"
#include "Drovane/Course/KorvathRouteLamp.h"
#include "Drovane/Course/KorvathRouteLampAiming.h"
#include "Drovane/Environment/KorvathFixtureLookup.h"
#include "Engine/Core/ConsoleVariables.h"
#include "Engine/Scene/HierarchicalInstancedStaticMeshComponent.h"
#include "Engine/Scene/SpotLightComponent.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr double SampleSpacing = 4.0;   // m along the road
constexpr double NegligibleLux = 0.001; // below this a sample is not worth a visibility probe

// Only copies the axes; callers divide engine centimetres by 100 first.
FKorvathCourseVector ToCourse(const FVector& Metres)
{
    return {Metres.X, Metres.Y, Metres.Z};
}

// The lamp as its light component actually is: position, axis, intensity, cones and range.
FKorvathRouteLamp AsBuilt(const FKorvathRouteLamp& Record, const USpotLightComponent& Light)
{
    // Starting from the record keeps the fields that the component can't supply, such as bEnabled.
    FKorvathRouteLamp Lamp = Record;
    const FVector Source = Light.GetComponentLocation() / 100.0;
    Lamp.Light = ToCourse(Source);
    // The aim becomes a point 10 m down the light's axis, so only its direction carries meaning
    // here, not its distance from the lamp.
    Lamp.Aim = ToCourse(Source + Light.GetForwardVector() * 10.0);
    Lamp.Intensity = Light.GetIntensityInCandelas();
    Lamp.InnerConeDegrees = Light.GetInnerConeAngle();
    Lamp.OuterConeDegrees = Light.GetOuterConeAngle();
    Lamp.Range = Light.GetAttenuationRadius() / 100.0;
    return Lamp;
}

// Adds up, over the components found under Name, the custom data values above 0.5. It counts
// values, so the result is a number of instances as long as each instance carries one value.
std::int64_t CountPoweredValues(const std::vector<UHierarchicalInstancedStaticMeshComponent*>& Instances,
                                std::string_view Name)
{
    std::int64_t Count = 0;
    for (const UHierarchicalInstancedStaticMeshComponent* Component : FindKorvathFixtures(Instances, Name))
    {
        Count += std::count_if(Component->GetCustomData().begin(), Component->GetCustomData().end(),
                               [](float Value) { return Value > 0.5f; });
    }
    return Count;
}

// Compares each pair of lamps once by the straight distance between their recorded aims, not the
// 10 m aim points that AsBuilt makes. With fewer than two lamps there is no pair and the result
// stays 1e30.
double MinimumTargetSeparation(const std::vector<FKorvathRouteLamp>& Lamps)
{
    double Smallest = 1e30;
    for (std::size_t I = 0; I < Lamps.size(); ++I)
    {
        for (std::size_t J = I + 1; J < Lamps.size(); ++J)
        {
            const FKorvathCourseVector& A = Lamps[I].Aim;
            const FKorvathCourseVector& B = Lamps[J].Aim;
            Smallest = std::min(
                Smallest, std::sqrt((A.X - B.X) * (A.X - B.X) + (A.Y - B.Y) * (A.Y - B.Y) + (A.Z - B.Z) * (A.Z - B.Z)));
        }
    }
    return Smallest;
}

// A model without a layout counts as the exhibition, which takes the default branch.
// GetTrackSectionCount falls back in the same way, so the revision and the sector list agree.
const char* RevisionOf(const FKorvathCourseSurface& Model)
{
    const EKorvathCourseKind Kind = Model.Layout != nullptr ? Model.Layout->Kind : EKorvathCourseKind::Exhibition;
    switch (Kind)
    {
    case EKorvathCourseKind::BasicTest:
        return "2026-10-29-speed-wide88-bank6-12-beam60";
    case EKorvathCourseKind::ObstacleCourse:
        return "2026-10-28-obstacle-source-monoliths";
    default:
        return "2026-10-27-selective-15-beam60";
    }
}
} // namespace

// Sums, for each road sample, the light of every shown lamp that has a clear line to it, then
// hands the sums to the summary. The work grows with lamps times samples, which is why the cheap
// illuminance estimate comes before the collision trace.
FJsonObject AKorvathEnvironment::BuildArenaLightingDiagnostics(const FKorvathCourseSurface& Model) const
{
    const std::vector<FKorvathLightingSample> Samples = BuildRouteLightSamples(Model, SampleSpacing);
    // Runs parallel to Samples: Lux[S] belongs to Samples[S], and the summary receives both, so
    // neither may be reordered or filtered alone.
    std::vector<double> Lux(Samples.size(), 0.0);
    // Records and light components are paired by index; the smaller size keeps the loop inside
    // both arrays when they differ in length.
    const std::size_t LitCount = std::min(RouteLamps.size(), RouteLights.size());
    FKorvathMeasurementProbe Probe = MakeMeasurementProbe(EKorvathProbeGroup::ArenaFloodlightCoverage);
    for (std::size_t I = 0; I < LitCount; ++I)
    {
        const USpotLightComponent* Light = RouteLights[I];
        // A hidden light adds nothing, so the figures describe the lighting as it is switched at
        // the moment of the call.
        if (!IsValid(Light) || !Light->IsVisible())
        {
            continue;
        }
        const FKorvathRouteLamp Lamp = AsBuilt(RouteLamps[I], *Light);
        // Kept in cm for the trace, while the same point inside Lamp is in metres for the
        // illuminance formula.
        const FVector Source = Light->GetComponentLocation();
        for (std::size_t S = 0; S < Samples.size(); ++S)
        {
            const double E = ComputeLampIlluminance(Lamp, Samples[S]);
            // A true trace means something blocks the way, so only unblocked light is added. The
            // threshold applies to each lamp by itself: ten lamps of 0.0005 lux each add nothing
            // to a sample. Samples are in metres, so one at X = 12.5 is traced to 1250 cm.
            if (E >= NegligibleLux && !Probe.Trace(Source, FVector(Samples[S].X, Samples[S].Y, Samples[S].Z) * 100.0))
            {
                Lux[S] += E;
            }
        }
    }
    const FKorvathIlluminationSummary Summary = SummarizeRouteIllumination(Samples, Lux);
    // May be null when the variable isn't registered; the report then gives 0 as the limit, the
    // same as for a variable set to 0.
    const FConsoleVariable* LightLimit =
        FConsoleVariables::Get().Find("r.Shadow.Virtual.OnePassProjection.MaxLightsPerPixel");

    FJsonObject Arena;
    Arena.SetStringField("revision", RevisionOf(Model));
    Arena.SetStringField("measurement",
                         "Direct-light estimate with scene collision visibility; excludes GI and tone mapping");
    // Counted from the records' flags, independently of whether the matching light components are
    // visible, so it can differ from the number of lights that went into the lux figures.
    Arena.SetNumberField("nightEnabledFixtures", static_cast<double>(std::count_if(RouteLamps.begin(), RouteLamps.end(),
                                                                                   [](const FKorvathRouteLamp& Lamp)
                                                                                   { return Lamp.bEnabled; })));
    Arena.SetNumberField("poweredLensInstances",
                         static_cast<double>(CountPoweredValues(Instances, "NightLampTowerLenses")));
    Arena.SetBoolField("retainedAimOutputRangeUnchanged", IsExhibitionTrack());
    // The next three are fixed texts of the report's format, not read from the lamps; nothing may rest on them.
    Arena.SetBoolField("originalColumnGeometry", true);
    Arena.SetNumberField("beamFullAngleDegrees", 60);
    Arena.SetNumberField("innerFullAngleDegrees", 48);
    Arena.SetNumberField("poweredGuideMarkers", static_cast<double>(CountPoweredValues(Instances, "NightLampMeshes")));
    Arena.SetNumberField("minimumTargetSeparationM", MinimumTargetSeparation(RouteLamps));
    Arena.SetNumberField("sampleCount", Summary.SampleCount);
    Arena.SetNumberField("sampledAreaM2", Summary.TotalArea);
    Arena.SetNumberField("shadowProjectionLightLimit", LightLimit != nullptr ? LightLimit->GetInt() : 0);
    Arena.SetNumberField("coverageAbove10", Summary.CoverageAbove10);
    Arena.SetNumberField("coverageAbove20", Summary.CoverageAbove20);
    Arena.SetNumberField("coverageAbove50", Summary.CoverageAbove50);
    Arena.SetNumberField("minimumDirectLux", Summary.MinLux);
    Arena.SetNumberField("meanDirectLux", Summary.MeanLux);
    Arena.SetNumberField("p10DirectLux", Summary.P10Lux);
    Arena.SetNumberField("medianDirectLux", Summary.MedianLux);
    Arena.SetNumberField("p95DirectLux", Summary.P95Lux);
    Arena.SetNumberField("maximumDirectLux", Summary.MaxLux);
    // One entry per track section in section order, so an exhibition report has 23, with stages 0
    // to 22.
    std::vector<FJsonValue> Sectors;
    for (std::int32_t Section = 0; Section < GetTrackSectionCount(Model); ++Section)
    {
        // The summary holds a limited set of section slots. A section without one still gets its
        // entry, with zeros, and the check must come before the indexing below, which would
        // otherwise read outside the summary's data.
        const bool bSlot = HasIlluminationSectionSlot(Section);
        FJsonObject Sector;
        Sector.SetNumberField("stage", Section);
        Sector.SetNumberField("meanDirectLux", bSlot ? Summary.SectionMeanLux[static_cast<std::size_t>(Section)] : 0.0);
        Sector.SetNumberField("coverageAbove20",
                              bSlot ? Summary.SectionCoverageAbove20[static_cast<std::size_t>(Section)] : 0.0);
        Sectors.push_back(FJsonValue::MakeObject(std::move(Sector)));
    }
    Arena.SetArrayField("sectors", std::move(Sectors));
    return Arena;
}
