// The obstacle-course audit: started by KorvathObstacleCourseTest, it goes from the start screen onto the obstacle
// course, turns the scene to night, checks the built map against its own course definition, takes overview and
// detail captures, drives the ordinary vehicle over the requested sections and the jump gap through the automation
// controls only, and leaves ObstacleCourseReport.json, the 20 Hz ObstacleCourseSamples.csv and PNG captures in its
// evidence folder. With KorvathObstacleCourseProfile the same run feeds the profiler's course mode instead of
// taking captures. Game thread only; the vehicle is read through its locked copies.
#pragma once

#include "Drovane/Audit/KorvathAudit.h"
#include "Drovane/Audit/KorvathObstacleAuditPhase.h"
#include "Drovane/Audit/KorvathObstacleCrossing.h"
#include "Drovane/Audit/KorvathObstacleGapGeometry.h"
#include "Drovane/Audit/KorvathObstacleTrial.h"
#include "Drovane/Course/KorvathCourseSurface.h"
#include "Drovane/Course/KorvathCourseVector.h"
#include "Drovane/Course/KorvathSurfaceSample.h"
#include "Drovane/Environment/KorvathWeatherSettings.h"
#include "Engine/Core/Json.h"
#include "Engine/Object/WeakObjectPtr.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class AKorvathEnvironment;
class AKorvathVehicle;

class UKorvathObstacleCourseAudit : public UKorvathAudit
{
    DROVANE_CLASS(UKorvathObstacleCourseAudit, UKorvathAudit)

public:
    static constexpr double RunLimitSeconds = 1800.0; // s on the audit clock, the whole run
    static constexpr std::string_view ReportFileName = "ObstacleCourseReport.json";
    static constexpr std::string_view SamplesFileName = "ObstacleCourseSamples.csv";

    // ---- Modes, phases, checks and the run's start and end (KorvathObstacleCourseAudit.cpp) ----
    static constexpr std::string_view TrackId = "obstacle-course";
    static constexpr double LiveReportIntervalSeconds = 2.0; // s on the audit clock between live reports
    static constexpr std::string_view SampleCsvHeader =
        "wall_s,trial,stage,body_x_m,body_y_m,body_z_m,cg_z_m,speed_mps,vertical_speed_mps,up_z,grounded,air_kg,"
        "consumed_kg,energy_kwh,throttle,brake,steering,collective,rcs_force_z_n,rcs_impulse_ns,pressure_bar,"
        "hover_collective,faults";
    // The detail captures in the order of their dwells; detail k is seen from obstacle-stage view k + 4.
    static constexpr std::int32_t DetailCaptureCount = 6;
    static constexpr std::string_view DetailCaptureNames[DetailCaptureCount] = {
        "StartDetails", "BarrierDetails", "EdgeGuideDetails", "SupportDetails", "BankDetails", "RockBlockDetails"};

    void Initialize() override;
    // A run cut short by the game's end records that and leaves a final report that did not pass.
    void Deinitialize() override;
    void Tick(float DeltaSeconds) override;
    bool IsTickableWhenPaused() const override { return true; }

    // Sets the phase, restarts its time and the rest interval; in profile mode tells the profiler.
    void SetPhase(EKorvathObstacleAuditPhase NewPhase);
    // A screenshot <EvidenceDirectory>/<Name>.png of the next frame, UI included; none in profile mode.
    void Capture(std::string_view Name);
    // Clamps and keeps the four controls and hands them to the vehicle's obstacle-course controls.
    void SetDriveControls(double NewThrottle, double NewBrake, double NewSteering, double NewCollective);
    // The last checks, the final report and the exit request; only once. The run ends with code 0 only when it
    // passed, else with 1 and one line on stderr.
    void Finish();
    // The engine draws nothing (-NullRHI or the engine's own flag): the captures this audit needs cannot exist.
    static bool IsNullRendererRun();

private:
    // The steps of Tick, one per phase group; Age is s since the phase began.
    void TickBoot(UWorld& World, double Age);
    void TickArrival(UWorld& World, double Age);
    void TickCaptures(AKorvathVehicle& Held, AKorvathEnvironment& Environment, double Age);
    void TickTrial(double Age, float DeltaSeconds);
    // The Night phase's step after its dwell: the lighting for the remaining captures.
    void RestoreCaptureLighting(AKorvathEnvironment& Environment);
    // The first trial, or the Done pause when none was asked for.
    void BeginTrialsOrDone();
    // Throttle, steering and collective 0, brake 1.
    void HoldBrake();

public:
    // ---- Map checks (KorvathObstacleMapChecks.cpp) ----
    // Once per run, from the Night phase: the built map against its course definition; fills Geometry and Gap.
    void RunStaticMapChecks();

    // ---- Trials (KorvathObstacleTrials.cpp) ----
    void BeginTrial();
    void ConfigureTrialVehicle();
    bool IsVehicleSettled(double NowSeconds, double MinimumPhaseAge);
    void StartTrialDrive();
    void RunTrialStep(double DeltaSeconds);
    void CompleteTrial(bool bReached);

    // ---- Pilot and route observation (KorvathObstaclePilot.cpp) ----
    // False when the trial must end (a failed check has then been recorded).
    bool ObserveRoute();
    void DriveAtSpeed(double TargetSpeedMps, double DeltaSeconds, bool bFollowRoute);
    // Steering in [-1, 1] toward the route ahead, or along the gap axis.
    double ComputeSteering(bool bFollowRoute) const;

    // ---- Report and samples (KorvathObstacleAuditReport.cpp) ----
    // One sample row at most every 0.05 s, with the run-wide trial observations.
    void SampleTrial();
    // The report as it would be written now.
    FJsonObject BuildReport(bool bCompleted) const;
    // Writes the report and the samples file, each through a temporary file.
    void WriteReport(bool bCompleted);
    // Both files of the last WriteReport reached the disk.
    bool IsEvidenceSaved() const { return bEvidenceSaved; }

private:
    // The report's "activeTrial" while a trial is current, and the profile mode's own figures.
    void AddActiveTrial(FJsonObject& Report) const;
    void AddProfileFigures(FJsonObject& Report) const;

    bool bEvidenceSaved = false;

public:
    // ---- Read access ----
    bool IsProfileMode() const { return bProfileMode; }
    EKorvathObstacleAuditPhase GetObstaclePhase() const { return static_cast<EKorvathObstacleAuditPhase>(Phase); }
    const std::string& GetAuditMode() const { return AuditMode; }
    const std::vector<FKorvathObstacleTrial>& GetTrials() const { return Trials; }
    std::int32_t GetCurrentTrial() const { return CurrentTrial; }
    std::int32_t GetFailureCount() const { return FailureCount; }
    const std::vector<FJsonValue>& GetProblems() const { return Problems; }
    const std::vector<FJsonValue>& GetTrialResults() const { return TrialResults; }
    const std::optional<FJsonObject>& GetGeometry() const { return Geometry; }
    const FKorvathObstacleGapGeometry& GetGap() const { return Gap; }
    const std::string& GetSampleCsv() const { return SampleCsv; }

private:
    friend class FKorvathObstacleAuditTestAccess; // the tests set up the state a phase starts from

    void RecordFailure(std::string_view Message) override;
    bool HasValidTrial() const { return CurrentTrial >= 0 && CurrentTrial < static_cast<std::int32_t>(Trials.size()); }
    AKorvathVehicle* GetVehicle() const;
    // The vehicle's environment, or nullptr.
    AKorvathEnvironment* GetEnvironment() const;

    // ---- Map check helpers (KorvathObstacleMapChecks.cpp) ----
    // The point at station S (m) from the start of centreline segment Segment, O metres to the side the feature
    // heights call positive; z on the centreline without the feature.
    static FKorvathCourseVector OffsetCenterlinePoint(const FKorvathCourseSurface& Model, std::int32_t Segment,
                                                      double S, double O);
    FKorvathSurfaceSample ProbeRoadSurface(const FKorvathCourseSurface& Model, std::int32_t FirstPoint, double S,
                                           double O);
    void ProbeRockBlock(const FKorvathCourseSurface& Model, std::int32_t FirstPoint, double S, double O, bool bLarge,
                        double ExpectedHeight, std::int32_t& TopProbes, std::int32_t& GapProbes);
    // A native ray straight down from FromZ to ToZ (m) at the plan point (X, Y) (m), ignoring the vehicle: the
    // impact z (m), or nullopt without a hit.
    std::optional<double> TraceDown(double X, double Y, double FromZ, double ToZ, const char* Tag) const;
    // The track measurement's figures and the scenery table, into Out.
    void CheckTrackMeasurement(FJsonObject& Out);
    // The measurement's "obstacleCourse" object against the compact course's scenery rules.
    void CheckScenery(const FJsonObject& Scenery);
    // The supports at the jump gap and at the first crossing, as the array "probes" of Out.
    void CheckSupportProbes(const FKorvathCourseSurface& Model, FJsonObject& Out);
    // (KorvathObstacleCrossingChecks.cpp) Both levels and the lower road's clearance prism of every crossing; the
    // crossing objects, in list order.
    std::vector<FJsonValue> CheckCrossings(const FKorvathCourseSurface& Model, FJsonObject& Out);
    // The 24 box sweeps along the lower road under one crossing, their ground envelope and any "sweepHits".
    FJsonObject CheckCrossingPrism(const FKorvathCourseSurface& Model, std::int32_t Index, double X, double Y,
                                   const FKorvathCourseVector& Tangent, double UpperZ);
    // (KorvathObstacleSectionChecks.cpp) The probes of the banked, articulation, traction, glass, sand, rut and
    // rock-block sections, into Out.
    void CheckSectionProbes(const FKorvathCourseSurface& Model, FJsonObject& Out);

    // ---- Run state; the phase is the frame's Phase, an EKorvathObstacleAuditPhase ----
    bool bProfileMode = false;
    double SettleSinceSeconds = 0.0; // s on the audit clock: start of the current rest interval; 0 = not at rest
    double LastReportSeconds = 0.0;  // s on the audit clock of the last report outside profile mode
    std::string AuditMode = "All";
    std::string SampleCsv; // the whole samples file, header first
    std::vector<FKorvathObstacleTrial> Trials;
    std::int32_t CurrentTrial = 0;
    std::int32_t FailureCount = 0;
    TWeakObjectPtr<AKorvathVehicle> Vehicle; // the playing vehicle, from the arrival on
    std::vector<FJsonValue> TrialResults;    // one object per finished trial
    std::vector<FJsonValue> Problems;        // one object per failed check
    std::optional<FJsonObject> ProfileEnvironment;
    float ProfileHour = 15.0f; // h found on arrival (profile mode)
    bool bProfileCycle = false;
    FKorvathWeatherSettings ProfileWeather;
    bool bSelectionMade = false;
    bool bNightChecksDone = false;
    bool bOverviewCaptured = false;
    bool bCloseOverviewCaptured = false;
    bool bDetailCaptured = false;
    std::int32_t DetailIndex = 0;
    bool bGapRcsAirborneCaptured = false;
    double Throttle = 0.0; // the automation controls last sent
    double Brake = 0.0;
    double Steering = 0.0;
    double Collective = 0.0;

    // ---- Map figures  ----
    std::optional<FJsonObject> Geometry; // report key "geometry"
    FKorvathObstacleGapGeometry Gap;

    // ---- Per trial; BeginTrial resets them ----
    std::int32_t RecoveryIndex = -1;
    std::int32_t FailureCountAtTrialStart = 0;
    double TrialStartSeconds = 0.0; // s on the audit clock
    double StartDistanceM = 0.0;    // m, the state's travelled distance when the drive started
    double InitialAirKg = 0.0;
    double InitialEnergyKwh = 0.0;
    FKorvathCourseVector StartLocation;     // m
    FKorvathCourseVector LastRouteLocation; // m
    std::vector<double> RouteStations;      // m of centreline up to each point, first 0
    double LoopLengthM = 0.0;
    double LastStationM = 0.0;
    double RouteProgressM = 0.0;
    double HeadingChangeDegrees = 0.0;
    double LastYawDegrees = 0.0;
    double ExpectedHeadingChangeDegrees = 0.0;
    double LaneWidthM = 0.0; // m at the last observation; not reset
    double MaxCrossTrackM = 0.0;
    double MinimumProjectedLaneClearanceM = 1e9;
    double MinCrossingDistanceM = 1e9;
    double ClosestCrossingBodyZM = 0.0;
    bool bTargetSectorGrounded = false;
    bool bCrossedExpectedLevel = false;
    std::int32_t PositiveBankContactSamples = 0;
    std::int32_t NegativeBankContactSamples = 0;
    std::int32_t RockContactSamples = 0;
    std::int32_t SandContactSamples = 0;
    std::int32_t RutContactSamples = 0;
    std::int32_t CurvedGlassContactSamples = 0;
    std::int32_t AmberDescentContactSamples = 0;
    double MaximumSandSinkM = 0.0;
    double RockCrawlPedalDemand = 0.2;
    double SpeedErrorIntegral = 0.0;
    std::vector<FKorvathObstacleCrossing> Crossings;
    std::set<std::int32_t> ObservedWheelSurfaces;
    std::set<std::int32_t> ObservedRouteSectors;
    double FlightStartSeconds = 0.0;
    double LandingSinceSeconds = 0.0;

    // ---- Sample observations; BeginTrial resets them ----
    double LastSampleSeconds = 0.0;
    double MaximumObservedWheelTemperatureC = 0.0;
    double MaximumObservedPositiveWheelSlip = 0.0;
    double MaximumObservedWheelPeripheralSpeedMps = 0.0;
    double MinUpZ = 1.0;
    double MaxXM = -1e9;
    std::int32_t MaxGroundedWheels = 0;
    bool bEnteredGap = false;
    bool bExitedGap = false;
    double MinGapCgZM = 1e9;
    double MinGapBodyZM = 1e9;
};
