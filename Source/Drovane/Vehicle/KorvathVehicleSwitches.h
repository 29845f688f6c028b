// The vehicle's command-line switches, read once when it begins play into one record per part: the camera's
// start-up views and camera tests, the screenshot capture, the scripted run, the audits that drive the vehicle from
// outside, the settings files' paths, the profiler's extras, the look (lamps, glass, quality, time of day) and the
// scene queries' checks. A value the line does not give is empty.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct FKorvathCameraSwitches
{
    bool bRawCamera = false;             // KorvathRawCamera
    bool bOverview = false;              // KorvathOverview
    bool bRearView = false;              // KorvathRearView
    std::optional<double> DetailYaw;     // KorvathDetailYaw, degrees
    std::optional<double> DetailPitch;   // KorvathDetailPitch, degrees
    std::optional<float> DetailDistance; // KorvathDetailDistance, cm
    std::optional<double> VisualYaw;     // KorvathVisualYaw, degrees
    std::optional<double> InspectYaw;    // KorvathInspectYaw, degrees
    std::optional<double> InspectX;      // KorvathInspectX, cm
    std::optional<double> InspectY;      // KorvathInspectY, cm
    std::optional<double> InspectZ;      // KorvathInspectZ, cm
    std::optional<double> InspectPitch;  // KorvathInspectPitch, degrees
    bool bCameraRecovery = false;        // KorvathCameraRecovery
    bool bCameraOrbit = false;           // KorvathCameraOrbit
    bool bStickyOrbit = false;           // KorvathStickyOrbit
};

struct FKorvathCaptureSwitches
{
    bool bCapture = false;                      // KorvathCapture
    bool bCaptureInterior = false;              // KorvathCaptureInterior
    bool bCaptureRollover = false;              // KorvathCaptureRollover
    std::optional<float> CaptureTime;           // KorvathCaptureTime, s
    bool bCaptureMenu = false;                  // KorvathCaptureMenu
    std::optional<std::string> CapturePath;     // KorvathCapturePath
    std::optional<std::string> ExportModelPath; // KorvathExportModel: where the OBJ model goes at the capture
};

struct FKorvathRunSwitches
{
    bool bMotionDiagnostics = false;        // KorvathMotionDiagnostics
    std::optional<std::string> Test;        // KorvathTest
    std::optional<float> TestSeconds;       // KorvathTestSeconds, s of simulated time
    std::optional<std::int32_t> Checkpoint; // KorvathCheckpoint
    std::optional<double> SpawnX;           // KorvathSpawnX, m on the course
    std::optional<double> SpawnY;           // KorvathSpawnY, m on the course
    bool bDiffLocks = false;                // KorvathDiffLocks
    bool bSaveGlassConfiguration = false;   // KorvathSaveGlassConfiguration
    bool bGlassSequence = false;            // KorvathGlassSequence
    bool bPrecisionPass = false;            // KorvathPrecisionPass
    std::optional<double> TargetSpeed;      // KorvathTargetSpeed, m/s
    std::optional<double> BrakeDemand;      // KorvathBrakeDemand, [0, 1]
    bool bFullSteer = false;                // KorvathFullSteer
    bool bInteractiveWeather = false;       // KorvathInteractiveWeather
    bool bInteractiveRcs = false;           // KorvathInteractiveRcs
    std::optional<std::string> ReportPath;  // KorvathReport
};

struct FKorvathAutomationSwitches
{
    bool bMultiTrackTest = false;     // KorvathMultiTrackTest
    bool bObstacleCourseTest = false; // KorvathObstacleCourseTest
    bool bSoundtrackAudit = false;    // KorvathSoundtrackAudit
};

struct FKorvathSettingsFileSwitches
{
    std::optional<std::string> ConfigurationPath;          // KorvathConfigurationPath
    bool bIgnoreVehicleConfiguration = false;              // KorvathIgnoreVehicleConfiguration
    std::optional<std::string> RcsConfigurationPath;       // KorvathRcsConfigurationPath
    std::optional<std::string> RcsVisualConfigurationPath; // KorvathRcsVisualConfigurationPath
};

struct FKorvathProfilingSwitches
{
    bool bProfileWheel = false;     // KorvathProfileWheel
    bool bProfileLifecycle = false; // KorvathProfileLifecycle
};

struct FKorvathLookSwitches
{
    bool bRearSpotsOff = false;             // KorvathRearSpotsOff
    bool bInstrumentsOff = false;           // KorvathInstrumentsOff
    std::optional<float> GlassTransmission; // KorvathGlassTransmission, [0, 1]
    std::optional<std::int32_t> Quality;    // KorvathQuality
    std::optional<double> Hour;             // KorvathHour, hours
    std::optional<double> CycleMinutes;     // KorvathCycleMinutes, minutes per day
    bool bLightsOff = false;                // KorvathLightsOff
};

struct FKorvathSceneQueriesSwitches
{
    bool bVerifySceneQueries = false;    // KorvathVerifySceneQueries
    bool bReferenceSceneQueries = false; // KorvathReferenceSceneQueries
    bool bVerifySceneSweep = false;      // KorvathVerifySceneSweep
};

struct FKorvathVehicleSwitches
{
    FKorvathCameraSwitches Camera;
    FKorvathCaptureSwitches Capture;
    FKorvathRunSwitches Run;
    FKorvathAutomationSwitches Automation;
    FKorvathSettingsFileSwitches Files;
    FKorvathProfilingSwitches Profiling;
    FKorvathLookSwitches Look;
    FKorvathSceneQueriesSwitches SceneQueries;
};

FKorvathVehicleSwitches ReadKorvathVehicleSwitches();
