/*
 * Turns the command line into one plain record, grouped by the part of the vehicle that uses each
 * switch. A switch that is merely present or absent becomes a bool, and one that carries a value
 * becomes an optional of the field's own type. The assignments do not depend on one another, so
 * their order is free. Numbers are stored as they were given, without conversion or limits, so
 * units and ranges are up to the code that uses them.
 */
#include "Drovane/Vehicle/KorvathVehicleSwitches.h"

#include "Engine/Core/CommandLine.h"

// Works on a local record and returns it by value, so a caller owns its copy and nothing is shared
// between calls. A new switch needs both a field in its group and a line here; without the line,
// the field keeps its default.
FKorvathVehicleSwitches ReadKorvathVehicleSwitches()
{
    FKorvathVehicleSwitches S;
    S.Camera.bRawCamera = FCommandLine::HasFlag("KorvathRawCamera");
    S.Camera.bOverview = FCommandLine::HasFlag("KorvathOverview");
    S.Camera.bRearView = FCommandLine::HasFlag("KorvathRearView");
    // The optional keeps an angle of 0 apart from no angle at all: giving 0 stores 0.0, while
    // leaving the switch out stores nothing.
    S.Camera.DetailYaw = FCommandLine::Value<double>("KorvathDetailYaw");
    S.Camera.DetailPitch = FCommandLine::Value<double>("KorvathDetailPitch");
    S.Camera.DetailDistance = FCommandLine::Value<float>("KorvathDetailDistance");
    S.Camera.VisualYaw = FCommandLine::Value<double>("KorvathVisualYaw");
    S.Camera.InspectYaw = FCommandLine::Value<double>("KorvathInspectYaw");
    S.Camera.InspectX = FCommandLine::Value<double>("KorvathInspectX");
    S.Camera.InspectY = FCommandLine::Value<double>("KorvathInspectY");
    S.Camera.InspectZ = FCommandLine::Value<double>("KorvathInspectZ");
    S.Camera.InspectPitch = FCommandLine::Value<double>("KorvathInspectPitch");
    S.Camera.bCameraRecovery = FCommandLine::HasFlag("KorvathCameraRecovery");
    S.Camera.bCameraOrbit = FCommandLine::HasFlag("KorvathCameraOrbit");
    S.Camera.bStickyOrbit = FCommandLine::HasFlag("KorvathStickyOrbit");
    S.Capture.bCapture = FCommandLine::HasFlag("KorvathCapture");
    S.Capture.bCaptureInterior = FCommandLine::HasFlag("KorvathCaptureInterior");
    S.Capture.bCaptureRollover = FCommandLine::HasFlag("KorvathCaptureRollover");
    S.Capture.CaptureTime = FCommandLine::Value<float>("KorvathCaptureTime");
    S.Capture.bCaptureMenu = FCommandLine::HasFlag("KorvathCaptureMenu");
    // Without a type argument the value stays text. A path may be present and still empty, so
    // users should check both, as SetUpSuspensionTest does.
    S.Capture.CapturePath = FCommandLine::Value("KorvathCapturePath");
    // The switch has a shorter name than its field, as with KorvathReport and ReportPath below;
    // the text here is what has to be typed.
    S.Capture.ExportModelPath = FCommandLine::Value("KorvathExportModel");
    S.Run.bMotionDiagnostics = FCommandLine::HasFlag("KorvathMotionDiagnostics");
    S.Run.Test = FCommandLine::Value("KorvathTest");
    S.Run.TestSeconds = FCommandLine::Value<float>("KorvathTestSeconds");
    S.Run.Checkpoint = FCommandLine::Value<std::int32_t>("KorvathCheckpoint");
    // The spawn position is in metres on the course, whereas the camera's inspection position
    // above is in centimetres.
    S.Run.SpawnX = FCommandLine::Value<double>("KorvathSpawnX");
    S.Run.SpawnY = FCommandLine::Value<double>("KorvathSpawnY");
    S.Run.bDiffLocks = FCommandLine::HasFlag("KorvathDiffLocks");
    S.Run.bSaveGlassConfiguration = FCommandLine::HasFlag("KorvathSaveGlassConfiguration");
    S.Run.bGlassSequence = FCommandLine::HasFlag("KorvathGlassSequence");
    S.Run.bPrecisionPass = FCommandLine::HasFlag("KorvathPrecisionPass");
    S.Run.TargetSpeed = FCommandLine::Value<double>("KorvathTargetSpeed");
    S.Run.BrakeDemand = FCommandLine::Value<double>("KorvathBrakeDemand");
    S.Run.bFullSteer = FCommandLine::HasFlag("KorvathFullSteer");
    S.Run.bInteractiveWeather = FCommandLine::HasFlag("KorvathInteractiveWeather");
    S.Run.bInteractiveRcs = FCommandLine::HasFlag("KorvathInteractiveRcs");
    S.Run.ReportPath = FCommandLine::Value("KorvathReport");
    S.Automation.bMultiTrackTest = FCommandLine::HasFlag("KorvathMultiTrackTest");
    S.Automation.bObstacleCourseTest = FCommandLine::HasFlag("KorvathObstacleCourseTest");
    S.Automation.bSoundtrackAudit = FCommandLine::HasFlag("KorvathSoundtrackAudit");
    // The suspension self-test rewrites the file at this path during its set-up and saves the
    // scenario's configuration there.
    S.Files.ConfigurationPath = FCommandLine::Value("KorvathConfigurationPath");
    S.Files.bIgnoreVehicleConfiguration = FCommandLine::HasFlag("KorvathIgnoreVehicleConfiguration");
    S.Files.RcsConfigurationPath = FCommandLine::Value("KorvathRcsConfigurationPath");
    S.Files.RcsVisualConfigurationPath = FCommandLine::Value("KorvathRcsVisualConfigurationPath");
    S.Profiling.bProfileWheel = FCommandLine::HasFlag("KorvathProfileWheel");
    S.Profiling.bProfileLifecycle = FCommandLine::HasFlag("KorvathProfileLifecycle");
    S.Look.bRearSpotsOff = FCommandLine::HasFlag("KorvathRearSpotsOff");
    S.Look.bInstrumentsOff = FCommandLine::HasFlag("KorvathInstrumentsOff");
    S.Look.GlassTransmission = FCommandLine::Value<float>("KorvathGlassTransmission");
    // Read as a whole number, like the checkpoint, while the hour and the cycle length below may
    // have fractions.
    S.Look.Quality = FCommandLine::Value<std::int32_t>("KorvathQuality");
    S.Look.Hour = FCommandLine::Value<double>("KorvathHour");
    S.Look.CycleMinutes = FCommandLine::Value<double>("KorvathCycleMinutes");
    S.Look.bLightsOff = FCommandLine::HasFlag("KorvathLightsOff");
    S.SceneQueries.bVerifySceneQueries = FCommandLine::HasFlag("KorvathVerifySceneQueries");
    S.SceneQueries.bReferenceSceneQueries = FCommandLine::HasFlag("KorvathReferenceSceneQueries");
    S.SceneQueries.bVerifySceneSweep = FCommandLine::HasFlag("KorvathVerifySceneSweep");
    return S;
}
