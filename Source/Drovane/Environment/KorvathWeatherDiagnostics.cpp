// The weather block of the self-test and audit reports: the record in effect, the wheel dust, the fog and
// volumetric console state read at the moment of the call, the gusts and the trace. Changes nothing.
#include "Drovane/Environment/KorvathEnvironment.h"

#include "Engine/Core/ConsoleVariables.h"
#include "Engine/Scene/ExponentialHeightFogComponent.h"
#include "Engine/Scene/LocalFogVolumeComponent.h"

namespace
{
// The report states this constant as the rate; it is not measured, so it has to be kept in step
// with the code that updates the dust.
constexpr std::int32_t WheelDustUpdateHz = 30;

// -1 for a variable the engine does not have.
std::int32_t ReadConsoleInt(std::string_view Name)
{
    const FConsoleVariable* Variable = FConsoleVariables::Get().Find(Name);
    return Variable != nullptr ? Variable->GetInt() : -1;
}

// As with the integer reader, -1 stands for a missing variable, so a variable that is really set
// to -1 looks the same in the report.
double ReadConsoleFloat(std::string_view Name)
{
    const FConsoleVariable* Variable = FConsoleVariables::Get().Find(Name);
    return Variable != nullptr ? static_cast<double>(Variable->GetFloat()) : -1.0;
}

FJsonObject DescribeVolume(const ULocalFogVolumeComponent& Volume)
{
    const FVector Location = Volume.GetComponentLocation();
    FJsonObject Object;
    Object.SetNumberField("xM", Location.X / 100.0);
    Object.SetNumberField("yM", Location.Y / 100.0);
    Object.SetNumberField("zM", Location.Z / 100.0);
    // Takes the X scale alone, which gives the true radius as long as the volume is scaled
    // uniformly. The unit radius is in cm, hence the division.
    Object.SetNumberField("radiusM", Volume.GetComponentScale().X * ULocalFogVolumeComponent::UnitRadius / 100.0);
    Object.SetNumberField("density", Volume.GetRadialFogExtinction());
    Object.SetNumberField("heightDensity", Volume.GetHeightFogExtinction());
    return Object;
}
} // namespace

// Starts from the weather record's own JSON and adds the runtime state to the same object, so a
// new field here must not reuse a name that the record already writes.
FJsonObject AKorvathEnvironment::BuildWeatherDiagnostics() const
{
    FJsonObject Diagnostics = Weather.ToJson();
    Diagnostics.SetStringField("settingsPath", GetEnvironmentSettingsPath());
    Diagnostics.SetNumberField("wheelDustBorn", WheelDust.WheelDustBorn);
    Diagnostics.SetNumberField("wheelDustPeakActive", WheelDust.WheelDustPeakActive);
    // The number of volumes held in the pool, whether in use or not; the peak above tells how many
    // were needed at once.
    Diagnostics.SetNumberField("wheelDustAllocated", static_cast<double>(WheelDustVolumes.size()));
    Diagnostics.SetNumberField("wheelDustReadbacks", WheelDust.WheelDustReadbacks);
    // The puffs follow the snapshot's contact points and never query the scene.
    Diagnostics.SetNumberField("wheelDustCollisionQueries", 0);
    Diagnostics.SetNumberField("wheelDustUpdateHz", WheelDustUpdateHz);
    Diagnostics.SetStringField("loadStatus", EnvironmentLoadStatus);
    Diagnostics.SetStringField("message", EnvironmentStatusMessage);
    Diagnostics.SetNumberField("seconds", WeatherSeconds);
    Diagnostics.SetNumberField("allocatedVolumes", static_cast<double>(DustVolumes.size()));
    // True when the fog component exists, has volumetric fog switched on and is visible. A hidden
    // component reports false even with the setting on, because its fog is not drawn.
    Diagnostics.SetBoolField("volumetricEnabled", FogComponent != nullptr && FogComponent->IsVolumetricFogEnabled() &&
                                                      FogComponent->IsVisible());
    // A missing fog component also reads as 0, so a zero here does not prove that a component
    // exists with no density.
    Diagnostics.SetNumberField("globalDensity", FogComponent != nullptr ? FogComponent->GetFogDensity() : 0.0f);
    // These variables are read from the console on each call instead of being remembered, so the
    // report shows a value that was changed while running.
    Diagnostics.SetNumberField("fogGridPixelSize", ReadConsoleInt("r.VolumetricFog.GridPixelSize"));
    Diagnostics.SetNumberField("fogGridSizeZ", ReadConsoleInt("r.VolumetricFog.GridSizeZ"));
    Diagnostics.SetNumberField("fogConservativeDepth", ReadConsoleInt("r.VolumetricFog.ConservativeDepth"));
    Diagnostics.SetNumberField("fogTemporalReprojection", ReadConsoleInt("r.VolumetricFog.TemporalReprojection"));
    Diagnostics.SetNumberField("fogJitter", ReadConsoleInt("r.VolumetricFog.Jitter"));
    Diagnostics.SetNumberField("fogDepthSampleOffset",
                               ReadConsoleFloat("r.VolumetricFog.GridCenterOffsetFromDepthBuffer"));
    Diagnostics.SetNumberField("localFogIntoVolume", ReadConsoleInt("r.LocalFogVolume.RenderIntoVolumetricFog"));
    // Running totals and peaks kept by the gusts, not the state of this moment: a large maximum
    // density can stand beside an empty list of volumes.
    Diagnostics.SetNumberField("gustsBorn", WindDust.GustsBorn);
    Diagnostics.SetNumberField("gustsExpired", WindDust.GustsExpired);
    Diagnostics.SetNumberField("maximumTravelM", WindDust.MaximumTravelM);
    Diagnostics.SetNumberField("maximumRadiusM", WindDust.MaximumRadiusM);
    Diagnostics.SetNumberField("maximumDensity", WindDust.MaximumDensity);
    Diagnostics.SetNumberField("sequenceMask", WeatherSequence.SequenceMask);
    std::vector<FJsonValue> Volumes;
    for (const ULocalFogVolumeComponent* Volume : DustVolumes)
    {
        // Hidden and null volumes are skipped, so activeVolumes counts what is on show while
        // allocatedVolumes counts the whole pool. With 12 allocated and 4 visible, the list has 4
        // entries.
        if (Volume != nullptr && Volume->IsVisible())
        {
            Volumes.push_back(FJsonValue::MakeObject(DescribeVolume(*Volume)));
        }
    }
    // Has to come before the move on the next line, which leaves the list in a state whose size
    // means nothing.
    Diagnostics.SetNumberField("activeVolumes", static_cast<double>(Volumes.size()));
    Diagnostics.SetArrayField("volumes", std::move(Volumes));
    std::vector<FJsonValue> Timeline;
    Timeline.reserve(WeatherTrace.WeatherTimeline.size());
    // The samples are handed over as constants and not moved out, so the trace keeps its timeline
    // and a later report can write it again.
    for (const FJsonObject& Sample : WeatherTrace.WeatherTimeline)
    {
        Timeline.push_back(FJsonValue::MakeObject(Sample));
    }
    Diagnostics.SetArrayField("timeline", std::move(Timeline));
    return Diagnostics;
}
