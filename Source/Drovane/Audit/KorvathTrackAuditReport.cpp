/*
 * Turns the state of the running audit into JSON. RecordSample takes one reading of the world and,
 * if there is one, the vehicle, appends it to the samples and at once writes an unfinished report;
 * BuildReport combines those samples with the counters, flags and problems kept by the audit, and
 * WriteReport saves the result. Since every report is built from the full lists, the latest one
 * stands on its own and does not need the earlier ones.
 */
#include "Drovane/Audit/KorvathAuditWorldQueries.h"
#include "Drovane/Audit/KorvathTrackAudit.h"
#include "Drovane/Environment/KorvathEnvironment.h"
#include "Drovane/SettingsPanel/Graphics/KorvathGraphicsSettings.h"
#include "Drovane/Shared/KorvathLocalization.h"
#include "Drovane/Vehicle/KorvathVehicle.h"
#include "Engine/Framework/GameEngine.h"
#include "Engine/Framework/World.h"
#include "Engine/Physics/PrimitiveComponent.h"

namespace
{
constexpr std::string_view Scope =
    "Packaged rendered track transitions, public recovery/settings APIs, real model inputs and value/collision "
    "observations. Physical controllers and clean-machine acceptance are separate.";
} // namespace

// Held may be null, as when no vehicle is being played; the sample then lacks the vehicle and
// environment fields, which a reader of the report has to allow for.
void UKorvathTrackAudit::RecordSample(std::string_view Name, AKorvathVehicle* Held)
{
    UWorld* World = GetAuditWorld();
    FJsonObject Sample;
    Sample.SetStringField("phase", Name);
    Sample.SetIntegerField("visit", VisitIndex);
    Sample.SetStringField("map", World != nullptr ? World->GetMapName() : std::string());
    Sample.SetNumberField("elapsedWallSeconds", ElapsedSeconds());
    Sample.SetIntegerField("vehicles", CountVehicles(World));
    Sample.SetIntegerField("environments", CountEnvironments(World));
    Sample.SetIntegerField("huds", CountHuds(World));
    Sample.SetIntegerField("playingEngineSounds", CountPlayingEngineSounds(World, false));
    // The flag turns the count to the worlds other than the audit's own, where an engine still
    // heard after a travel points to a world that was not left behind cleanly.
    Sample.SetIntegerField("playingEngineSoundsInOtherWorlds", CountPlayingEngineSounds(World, true));
    Sample.SetObjectField("graphics", FKorvathGraphicsSettings::BuildDiagnostics());
    if (Held != nullptr)
    {
        const FKorvathVehicleState Snapshot = Held->GetStateSnapshot();
        const FKorvathRcsState Rcs = Held->GetRcsState();
        Sample.SetStringField("trackId", Held->GetCurrentTrackId());
        Sample.SetNumberField("speedMps", Snapshot.Speed);
        // This is the path summed by the audit, not a reading of the vehicle, so it is only as
        // recent as the last path update.
        Sample.SetNumberField("distanceM", DrivenPath);
        Sample.SetIntegerField("gear", Snapshot.Gear);
        Sample.SetBoolField("running", Snapshot.bEngineRunning);
        Sample.SetBoolField("flight", Held->RcsFlightState.Flying);
        Sample.SetNumberField("airKg", Rcs.AirKg);
        Sample.SetNumberField("energyKwh", Rcs.EnergyKwh);
        Sample.SetNumberField("consumedKg", Rcs.ConsumedKg);
        Sample.SetNumberField("energyUsedKwh", Rcs.EnergyUsedKwh);
        Sample.SetNumberField("springRate", Held->GetConfigurationSnapshot().SpringRate);
        Sample.SetNumberField("glassTransmission", Held->GlassLightTransmission);
        Sample.SetBoolField("analogClutch", Held->AnalogClutch);
        Sample.SetBoolField("headlights", Held->HeadlightsOn);
        Sample.SetBoolField("menuOpen", Held->bSettingsMenuOpen);
        Sample.SetBoolField("recording", Held->bTelemetryRecording);
        // Engine positions are in centimetres, while the report gives metres.
        const FVector Location = Held->GetChassisLocation() / 100.0;
        Sample.SetNumberField("xM", Location.X);
        Sample.SetNumberField("yM", Location.Y);
        Sample.SetNumberField("zM", Location.Z);
        Sample.SetUnsignedField("faults", Snapshot.NumericalFaultCount);
        Sample.SetNumberField("publishedVerticalSpeedMps", Held->GetMotionSnapshot().LastVerticalVelocity);
        // The body's speeds stand beside the model's published ones so that the two can be
        // compared within one sample. Only the linear speed is scaled, from cm/s to m/s; the
        // angular one is in radians per second already. Both fields are absent if the root is not
        // a primitive component.
        if (const UPrimitiveComponent* Root = Cast<UPrimitiveComponent>(Held->GetRootComponent()))
        {
            Sample.SetNumberField("physicsSpeedMps", Root->GetPhysicsLinearVelocity().Size() / 100.0);
            Sample.SetNumberField("physicsAngularSpeedRps", Root->GetPhysicsAngularVelocityInRadians().Size());
        }
        // The track model is ensured before the rocks, lights and apron are read, and its returned
        // surface is not needed here.
        if (AKorvathEnvironment* Environment = Held->SceneController.Get())
        {
            (void)Environment->EnsureTrackModel();
            Sample.SetNumberField("hour", Environment->GetHour());
            Sample.SetBoolField("cycle", Environment->IsDayNightCycleEnabled());
            Sample.SetObjectField("weather", Environment->Weather.ToJson());
            Sample.SetIntegerField("practiceRocks", static_cast<std::int64_t>(Environment->GetObstacleBoxes().size()));
            Sample.SetIntegerField("activeRouteLights", Environment->CountLitRouteLights());
            Sample.SetBoolField("hasInfiniteApron", HasApronFloor(*Environment));
        }
    }
    // The sample has to be in the list before the report is written, or the file would lag one
    // sample behind. If the run then breaks off, the evidence up to this point is on disk.
    Samples.push_back(FJsonValue::MakeObject(std::move(Sample)));
    WriteReport(false);
}

FJsonObject UKorvathTrackAudit::BuildReport(bool bCompleted) const
{
    const std::int32_t PerCycle = VisitsPerCycle(bIncludeObstacleCourse);
    FJsonObject Report;
    Report.SetBoolField("completed", bCompleted);
    // An unfinished report never counts as passed, even with no failure so far.
    Report.SetBoolField("passed", bCompleted && FailureCount == 0);
    Report.SetIntegerField("checks", CheckCount);
    Report.SetIntegerField("failures", FailureCount);
    Report.SetIntegerField("requestedCycles", Cycles);
    // The visit index starts at 0 and the division drops the remainder. With 3 visits per cycle,
    // index 7 gives 2 completed round trips and 8 track visits.
    Report.SetIntegerField("completedRoundTrips", VisitIndex / PerCycle);
    Report.SetIntegerField("trackVisits", VisitIndex + 1);
    Report.SetIntegerField("visitsPerCycle", PerCycle);
    Report.SetBoolField("includeObstacleCourse", bIncludeObstacleCourse);
    Report.SetBoolField("realAirConsumed", bRealAirConsumed);
    Report.SetBoolField("realCompressorEnergyConsumed", bRealCompressorEnergyConsumed);
    Report.SetBoolField("realDrivingObserved", bRealDrivingObserved);
    // Without an engine the renderer flag is reported as false and the viewport size is left out.
    const UGameEngine* Engine = UGameEngine::Get();
    Report.SetBoolField("nullRenderer", Engine != nullptr && Engine->IsNullRenderer());
    Report.SetStringField("language", GetLanguageCode());
    Report.SetNumberField("elapsedWallSeconds", ElapsedSeconds());
    if (Engine != nullptr)
    {
        Report.SetIntegerField("viewportWidth", Engine->GetViewport().SizeX);
        Report.SetIntegerField("viewportHeight", Engine->GetViewport().SizeY);
    }
    Report.SetStringField("scope", Scope);
    Report.SetArrayField("samples", Samples);
    Report.SetArrayField("problems", Problems);
    return Report;
}

// RecordSample ignores the result, so a failed write does not stop the run, and the next sample
// tries again with the whole report.
bool UKorvathTrackAudit::WriteReport(bool bCompleted) const
{
    return SaveReport(BuildReport(bCompleted), ReportFileName, false);
}
